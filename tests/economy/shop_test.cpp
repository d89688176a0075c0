// Products and their stored sold state, the upgrade shelves that sell them in order, and the
// look components that wear what the shelves announce.
#include <gtest/gtest.h>

#include "economy/shop_product_ingame.h"
#include "economy/upgrade.h"
#include "flow/keys.h"
#include "tests/economy/economy_rig.h"
#include "tests/temp_dir.h"

namespace sf {
namespace {

using economytest::EconomyRig;

// Sell gets the coins at hand and compares them with the price: 99 against 100 is refused and
// leaves the stored 0 alone, while exactly 100 is enough and stores 1.
TEST(Products, TheSoldStateLivesInTheStoreUnderSellAndTheName) {
  MemoryStore store;
  ProductData<int> red(store, "Red", {}, 100, 7);
  EXPECT_EQ(store.GetInt("sellRed"), 0) << "the first load writes 0";
  EXPECT_TRUE(store.HasKey("sellRed"));
  EXPECT_FALSE(red.isSell());
  EXPECT_FALSE(red.Sell(99));
  EXPECT_EQ(store.GetInt("sellRed"), 0);
  EXPECT_TRUE(red.Sell(100));
  EXPECT_TRUE(red.isSell());
  red.Load();
  EXPECT_EQ(store.GetInt("sellRed"), 1) << "loading never unsells";

  ProductData<int> free(store, "Free", {}, 0, 1);
  EXPECT_TRUE(free.Sell(0));
  // The value 2 is stored before the product is built, because construction already loads the sold
  // state.
  store.SetInt("sellOdd", 2);
  ProductData<int> odd(store, "Odd", {}, 5, 1);
  EXPECT_FALSE(odd.isSell()) << "only 1 means sold";

  // A ProductMaterial with the same name reads the same "sellRed" entry, so the sale made through
  // ProductData above shows up here.
  ProductMaterial table;
  table.name = "Red";
  table.price = 100;
  table.Load(store);
  EXPECT_TRUE(table.isSelll);
  EXPECT_EQ(table.Info(), "Product Name : Red, Price : 100, IsSell : True");
}

// A ground shelf over A (0), B (100) and C (250), with a look component on the ground.
struct ShelfRig : EconomyRig {
  UpgradeGround* shelf = nullptr;
  GroundInGame* look = nullptr;
  MeshDisplay* ground = nullptr;
  Text *levelLabel = nullptr, *priceLabel = nullptr;
  GameObject *buy = nullptr, *arrow = nullptr;
  Image* picture = nullptr;
  std::vector<std::string> announced;

  // Products go into the files before Boot opens them. The lambda keeps `this` and refills the
  // pointers for each level scene built, so the rig must stay where it was constructed.
  ShelfRig() {
    Product("Shop/Ground/", "A", 0, 0.1f);
    Product("Shop/Ground/", "B", 100, 0.2f);
    Product("Shop/Ground/", "C", 250, 0.3f);
    build = [this](Scene& s) {
      GameObject* g = s.CreateObject("Ground");
      ground = g->AddComponent<MeshDisplay>();
      // Two empty slots, with the look set to index 1, let a test see that slot 0 is never
      // written.
      ground->materials = {nullptr, nullptr};
      look = g->AddComponent<GroundInGame>();
      look->render = ground;
      look->materialIndex = 1;
      GameObject* o = s.CreateObject("Shelf");
      levelLabel = flowtest::AddText(s, "Level", o);
      priceLabel = flowtest::AddText(s, "Price", o);
      buy = s.CreateObject("Buy", o);
      arrow = s.CreateObject("Arrow", o);
      picture = s.CreateObject("Picture", o)->AddComponent<Image>();
      shelf = o->AddComponent<UpgradeGround>();
      shelf->productImage = picture;
      shelf->Path = "Shop/Ground/";
      shelf->levelText = levelLabel;
      shelf->price = priceLabel;
      shelf->button = buy;
      shelf->arrow = arrow;
      // Boot assigns `level` before it calls build, so the event hub exists here. Each
      // announcement is noted as the tenfold red of its material: 0.2 gives 2.5, cut to "2", so A,
      // B and C read as "1", "2" and "3".
      level.ui->events.upgrade.onChangeGround.AddListener(nullptr, "Note", [this](std::shared_ptr<Material> m) {
        announced.push_back(m ? std::to_string(static_cast<int>(m->color.r * 10 + 0.5f)) : "null");
      });
    };
  }
  // Replaces the saved balance instead of adding to it, so each call fixes exactly what the next
  // Sell can spend.
  void Coins(int n) { store.SetInt(keys::coin, n); }
  // Gives each product a picture of its own, pictures/<name>.png.
  void Pictures() {
    // SavePng writes to a path on disk while the rig's files live in memory, so each picture
    // passes through one reused temporary file and is read back as bytes.
    TempDir dir("sf-shelf-pictures");
    const std::pair<const char*, int> products[] = {{"A", 0}, {"B", 100}, {"C", 250}};
    for (const auto& [name, price] : products) {
      const std::string path = std::string("pictures/") + name + ".png";
      // The price doubles as the red value, which keeps the three pictures different. 0, 100 and
      // 250 fit in a byte; a price above 255 would wrap around.
      ASSERT_TRUE(SavePng(dir.File("p.png"), Texture(2, 2, Rgba8{static_cast<uint8_t>(price), 0, 0, 255})));
      files->Put(path, ReadFileBytes(dir.File("p.png")));
      // Writes to the path Product used in the constructor, so the entry now names an image as
      // well. Tests call this before Start, ahead of the shelf's first load.
      files->Put(std::string("resources/Shop/Ground/") + name + ".json",
                 Json{{"format", 1},
                      {"type", "ProductMaterial"},
                      {"fields", {{"product", std::string("materials/") + name + ".json"}, {"image", path}, {"price", price}}}}
                     .dump());
    }
  }
};

// The shelf shows the picture of the look its buy control gets, and a full shelf the look it
// ended on.
TEST(UpgradeShelf, ThePictureIsOfTheLookForSaleOrOfTheLastOneAtMax) {
  // A costs nothing and is given away at the start, so the first picture is B's. 50 coins leave it
  // there; 100 buy B and move the picture on to C.
  ShelfRig rig;
  rig.Pictures();
  rig.Start();
  EXPECT_EQ(rig.picture->sprite, "pictures/B.png");
  rig.Coins(50);
  rig.shelf->Sell();
  EXPECT_EQ(rig.picture->sprite, "pictures/B.png") << "nothing bought";
  rig.Coins(100);
  rig.shelf->Sell();
  EXPECT_EQ(rig.picture->sprite, "pictures/C.png");

  ShelfRig one;
  one.Pictures();
  // Removal has to follow Pictures(), which writes all three product files and would bring B and C
  // back.
  one.files->Remove("resources/Shop/Ground/B.json");
  one.files->Remove("resources/Shop/Ground/C.json");
  one.Start();
  EXPECT_EQ(one.levelLabel->text, "MAX");
  EXPECT_EQ(one.picture->sprite, "pictures/A.png");
}

TEST(UpgradeShelf, SellsInOrderWithSavedCoinsUntilMax) {
  ShelfRig rig;
  rig.Start();
  // The starting look is given away and announced; B is for sale.
  EXPECT_EQ(rig.store.GetInt("sellA"), 1);
  EXPECT_EQ(rig.levelLabel->text, "Level 1");
  EXPECT_EQ(rig.priceLabel->text, "$100");
  EXPECT_EQ(rig.announced, (std::vector<std::string>{"1"}));
  // Comparing shared pointers compares objects, so this also needs LoadAsset to hand out the same
  // Material for a path each time.
  EXPECT_EQ(rig.ground->GetMaterial(1), rig.MaterialOf("A"));
  EXPECT_EQ(rig.ground->GetMaterial(0), nullptr) << "the other slot is left alone";

  // The rows run in order on one shelf, so each starts from the look the previous row reached,
  // while its coins are set afresh. The first row pays 100 of 150 for B and leaves 50. At MAX the
  // price label keeps C's "$250".
  struct Step {
    int coins;
    int left;
    const char* level;
    const char* price;
    const char* announced;
  } steps[] = {
      {150, 50, "Level 2", "$250", "2"},  // buys B
      {50, 50, "Level 2", "$250", "2"},   // too few: C stays for sale, B is announced again
      {249, 249, "Level 2", "$250", "2"}, // one coin short
      {250, 0, "MAX", "$250", "3"},       // exactly enough: C, and the shelf is full
  };
  for (const Step& s : steps) {
    rig.Coins(s.coins);
    rig.shelf->Sell();
    EXPECT_EQ(rig.store.GetInt(keys::coin), s.left) << s.coins;
    EXPECT_EQ(rig.levelLabel->text, s.level) << s.coins;
    EXPECT_EQ(rig.priceLabel->text, s.price) << s.coins;
    EXPECT_EQ(rig.announced.back(), s.announced) << s.coins;
  }
  EXPECT_FALSE(rig.buy->activeSelf());
  EXPECT_FALSE(rig.arrow->activeSelf());
  EXPECT_EQ(rig.ground->GetMaterial(1), rig.MaterialOf("C"));

  // Full: many coins buy nothing more and nothing is announced.
  const size_t told = rig.announced.size();
  // The number of announcements was taken before this Sell because the last entry alone would
  // still read "3" if C were announced again.
  rig.Coins(100000);
  rig.shelf->Sell();
  EXPECT_EQ(rig.store.GetInt(keys::coin), 100000);
  EXPECT_EQ(rig.announced.size(), told + 0);
}

TEST(UpgradeShelf, ThePendingCoinsOfTheRunningLevelDoNotBuy) {
  ShelfRig rig;
  rig.Start();
  // AddCoin raises only the level's running count. The shelf pays from the balance stored under
  // keys::coin, which is still 0 here, so B at 100 is refused and the 500 stay untouched.
  rig.level.ui->AddCoin(500);
  rig.shelf->Sell();
  EXPECT_EQ(rig.levelLabel->text, "Level 1");
  EXPECT_EQ(rig.level.ui->coinController.currentCoint, 500);
}

TEST(UpgradeShelf, AStoredSaleOfALaterProductIsOnlyReachedInOrder) {
  ShelfRig rig;
  // Stored before Start so that the first load sees it. The shelf walks the products in order and
  // stops at the first unsold one, B, even though C is already marked as sold.
  rig.store.SetInt("sellC", 1);
  rig.Start();
  EXPECT_EQ(rig.levelLabel->text, "Level 1");
  EXPECT_EQ(rig.shelf->nextProduct->name, "B");
  rig.Coins(100);
  // Paying 100 for B leads straight on to C, which counts as sold and costs nothing more: the
  // balance ends at 0, not short by 250, and the shelf is full.
  rig.shelf->Sell();
  EXPECT_EQ(rig.levelLabel->text, "MAX");
  EXPECT_EQ(rig.shelf->activeProduct->name, "C");
  EXPECT_EQ(rig.store.GetInt(keys::coin), 0);
}

TEST(UpgradeShelf, ASingleProductStartsAtMaxAndAnEmptyFolderIsReported) {
  {
    ShelfRig one;
    one.files->Remove("resources/Shop/Ground/B.json");
    one.files->Remove("resources/Shop/Ground/C.json");
    one.Start();
    EXPECT_EQ(one.levelLabel->text, "MAX");
    EXPECT_EQ(one.announced, (std::vector<std::string>{"1"}));
  }

  ShelfRig none;
  for (const char* p : {"A", "B", "C"}) none.files->Remove(std::string("resources/Shop/Ground/") + p + ".json");
  none.Start();
  // Selling from an empty shelf must do nothing. The single log line expected below covers both
  // the start and this call.
  none.shelf->Sell();
  EXPECT_TRUE(none.announced.empty());
  EXPECT_EQ(none.levelLabel->text, "");
  auto log = none.engine.TakeLog();
  ASSERT_EQ(log.size(), 1u) << log[0];
  EXPECT_EQ(log[0], "resources/Shop/Ground: expected a folder holding ProductMaterial assets, found none");
}

TEST(UpgradeShelf, TheTableShelfSellsForAWatchedAdvertAndTakesNoCoins) {
  EconomyRig rig;
  rig.Product("Shop/Table/", "T0", 0);
  rig.Product("Shop/Table/", "T1", 40);
  rig.Product("Shop/Table/", "T2", 40);
  UpgradeTable* shelf = nullptr;
  std::vector<TableInGame*> looks;
  // The lambda fills locals of this test by reference, so they must outlive each scene build.
  // Clearing `looks` drops pointers into an earlier scene if another level is built.
  rig.build = [&](Scene& s) {
    shelf = s.CreateObject("Table")->AddComponent<UpgradeTable>();
    shelf->Path = "Shop/Table/";
    looks.clear();
    for (int i = 0; i < 2; ++i) {  // two tables in one level both wear the look
      GameObject* o = s.CreateObject("Desk");
      auto* mesh = o->AddComponent<MeshDisplay>();
      mesh->materials = {nullptr};
      looks.push_back(o->AddComponent<TableInGame>());
      looks.back()->render = mesh;
    }
  };
  rig.Start();
  // 10 coins are fewer than T1's price of 40, so a sale can come only from the advert, and an
  // unchanged 10 afterwards shows that no coins were taken.
  rig.store.SetInt(keys::coin, 10);
  shelf->Sell();
  ASSERT_EQ(rig.ads().LoadNext(true), "");
  rig.engine.Frame();
  ASSERT_NE(rig.ads().showing(), nullptr);
  ASSERT_EQ(rig.ads().Close(), "");  // closed early: nothing sold
  rig.engine.Frame();
  EXPECT_EQ(rig.store.GetInt("sellT1"), 0);

  // A closed advert leaves T1 for sale, so a second Sell can ask again. The sale is checked after
  // a frame has run, once the reward is granted.
  shelf->Sell();
  ASSERT_EQ(rig.ads().GrantReward(), "");
  rig.engine.Frame();
  EXPECT_EQ(rig.store.GetInt("sellT1"), 1);
  EXPECT_EQ(rig.store.GetInt(keys::coin), 10);
  for (TableInGame* look : looks) EXPECT_EQ(look->materials.at(0), rig.MaterialOf("T1"));
}

TEST(LookComponents, ListenOnlyWhileEnabledAndJoinOnce) {
  ShelfRig rig;
  rig.Start();
  auto& list = rig.level.ui->events.upgrade.onChangeGround;
  EXPECT_EQ(list.RuntimeCount(), 2u);  // the test's note and the look
  // Switching off and on must leave two listeners; a third would mean that the look had joined
  // twice.
  rig.look->SetEnabled(false);
  rig.look->SetEnabled(true);
  EXPECT_EQ(list.RuntimeCount(), 2u);

  rig.look->SetEnabled(false);
  rig.Coins(100);
  rig.shelf->Sell();  // B announced while the look is off
  EXPECT_EQ(rig.ground->GetMaterial(1), rig.MaterialOf("A"));
  // Enabling joins the list again but does not fetch the current look, so A stays on although B is
  // now active.
  rig.look->SetEnabled(true);
  EXPECT_EQ(rig.ground->GetMaterial(1), rig.MaterialOf("A")) << "kept until the next announcement";
  // Loading again announces the active product without selling anything, which is how the look
  // catches up with B.
  rig.shelf->LoadProducts();
  EXPECT_EQ(rig.ground->GetMaterial(1), rig.MaterialOf("B"));
}

TEST(LookComponents, MaterialsLoadFromFilesWithColorAndTexture) {
  EconomyRig rig;
  // Here the colour is a hex string, where Product writes an array of numbers; both forms load.
  // Green 0x66 is 102, and 102 / 255 is 0.4.
  rig.files->Put("materials/M.json", R"({"format": 1, "type": "Material", "fields": {"color": "#336699"}})");
  rig.Boot();
  auto m = rig.MaterialOf("M");
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(m->color.g, 0x66 / 255.0f, 1e-6);
  EXPECT_FALSE(m->texture);

  // The shipped content's textured look.
  std::vector<ContentFault> faults;
  // Reads the content folder on disk, not the rig's memory files. Opening and loading share
  // `faults`, so a failed load can print the first one.
  auto shipped = Content::Open(std::filesystem::path(SF_SOURCE_DIR) / "content", faults);
  ASSERT_NE(shipped, nullptr);
  auto stars = std::dynamic_pointer_cast<Material>(
      shipped->LoadAsset("assets/materials/Background3Stars.json", *Registry::Get().Find<Material>(), faults));
  ASSERT_NE(stars, nullptr) << (faults.empty() ? "" : faults[0].ToString());
  ASSERT_TRUE(stars->texture);
  EXPECT_GT(stars->texture.get()->width(), 0);
}

}  // namespace
}  // namespace sf
