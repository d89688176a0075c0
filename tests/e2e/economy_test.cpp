// Whole-game scenarios of selling and buying: the shipped content played through the headless
// runner with the simulated adverts, on a fresh store folder per test.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/ad_overlay.h"
#include "platform/store/file_store.h"
#include "tests/e2e/play_fixture.h"

namespace {

using sfe2e::Json;
using sfe2e::Played;
using sfe2e::Object;
using sfe2e::Shown;
using sfe2e::Stored;
using sfe2e::TextOf;

// Each test plays one script through the fixture's Play, which returns an exit status, the error
// text and the JSON dumps in the order the script asked for them. The checks then read those dumps
// by index, so adding or moving a dump command shifts the indices below it. Amounts that vary are
// read from one dump and compared with later ones, which follows the same money from the offer to
// the win panel and the store. Simulated adverts either run by themselves or, after "ads manual",
// move on only when the script loads, rewards or closes them.
class Economy : public sfe2e::PlayFixture {};

// Gives the path of the first material on an object's MeshDisplay, which is how the tests tell
// which look is worn. The at calls throw when a key is absent, so a missing component fails the
// test instead of comparing as an empty look.
std::string Look(const Json& dump, const std::string& path) {
  return Object(dump, path).at("components").at("MeshDisplay").at("materials").at(0).get<std::string>();
}

// Level1 to its complete picture: the bidding screen is up and its adverts are requested.
const std::string kToBidding =
    "frames 2\n"
    "click Canvas/Intro/Start\n"
    "frames 1\n"
    "call Canvas UIManager.SliderUp\n"
    "call Canvas UIManager.SliderUp\n"
    "call Canvas UIManager.SliderUp\n"
    "seconds 2\n"
    "call Canvas UIManager.SliderFull\n"
    "seconds 1.2\n";
// A space-separated path list for one dump command; callers add further paths after another space.
// It holds both Remaining/Counter and Final because the panel shows one or the other, depending on
// whether the final offer has arrived.
const std::string kBid = "Canvas/Bid/Panel Canvas/Bid/Panel/Offer Canvas/Bid/Panel/Remaining/Counter Canvas/Bid/Panel/Final";

// Covers the sale with adverts running by themselves: the script only lets seconds pass, and the
// rewarded advert must end and raise the offer without being closed by a command.
TEST_F(Economy, TheBestOfferAdvertWatchedToItsEndIsSoldAndTheNextLevelResumes) {
  Played r = Play(kToBidding +
                  "click Canvas/Bid/Panel/Remaining/Next\n"
                  "click Canvas/Bid/Panel/Remaining/Next\n"
                  "dump " + kBid + " Canvas/Bid/Panel/Remaining/Best\n"
                  "click Canvas/Bid/Panel/Remaining/Best\n"
                  "seconds 1\n"
                  "dump AdOverlay\n"
                  "seconds 5\n"  // the rewarded advert plays to its end and closes itself
                  "dump " + kBid + "\n"
                  "click Canvas/Bid/Panel/Final/Accept\n"
                  "frames 1\n"
                  "dump Canvas/Bid/Panel Canvas/WinPanel/Panel Canvas/WinPanel/Panel/Earned AdOverlay\n"
                  "restart\n"
                  "frames 2\n"
                  "dump Canvas/LevelCaption Canvas/Wallet/Total\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // One entry for each dump command in the script; the assertion stops the test before an index
  // below could run past the end.
  ASSERT_EQ(r.dumps.size(), 5u);

  const Json& last = r.dumps[0];
  // The screen opens on the first offer, so the two Next clicks reach the third and last.
  EXPECT_EQ(TextOf(last, "Canvas/Bid/Panel/Remaining/Counter"), "Offer 3 of 3");
  EXPECT_TRUE(Shown(last, "Canvas/Bid/Panel/Remaining/Best"));
  const Json& bid = Object(last, "Canvas/Bid/Panel").at("components").at("BidController");
  // Taken before the advert is watched, as the base that the improved offer is measured against.
  const int highest = bid.at("highestOffer").get<int>();
  EXPECT_EQ(bid.at("offers").size(), 3u);
  EXPECT_EQ(last.at("ads").at("banner").at("position"), "bottom");

  const Json& watching = r.dumps[1];
  EXPECT_EQ(Object(watching, "AdOverlay").at("components").at("AdOverlay").at("kind"), "rewarded");
  EXPECT_EQ(watching.at("ads").at("shown").at("unit"), "sim/rewarded/test") << "Loading.isTest picks the test units";

  const Json& best = r.dumps[2];
  EXPECT_TRUE(Shown(best, "Canvas/Bid/Panel/Final"));
  EXPECT_FALSE(Shown(best, "Canvas/Bid/Panel/Remaining/Counter"));
  // The label reads like "$57"; dropping its first character leaves digits for stoi, which throws
  // if there are none.
  const int offer = std::stoi(TextOf(best, "Canvas/Bid/Panel/Offer").substr(1));
  EXPECT_GE(offer, highest);
  // The half is an integer division: with a highest offer of 45 the limit is 45 + 22 = 67, so 45
  // to 66 pass. The upper bound itself is excluded.
  EXPECT_LT(offer, highest + highest / 2);

  const Json& won = r.dumps[3];
  EXPECT_FALSE(Shown(won, "Canvas/Bid/Panel"));
  EXPECT_TRUE(Shown(won, "Canvas/WinPanel/Panel"));
  EXPECT_EQ(TextOf(won, "Canvas/WinPanel/Panel/Earned"), "$" + std::to_string(offer));
  // The store began without coins, so the balance is exactly this one sale.
  EXPECT_EQ(Stored(won, "Coin"), offer);
  // The next level is stored at the win, while the win panel is still up; the restart below
  // depends on it to come back in scene 2.
  EXPECT_EQ(Stored(won, "LevelId"), 2);
  EXPECT_EQ(Object(won, "AdOverlay").at("components").at("AdOverlay").at("kind"), "interstitial");

  EXPECT_EQ(r.dumps[4].at("scene").at("index"), 2);
  EXPECT_EQ(TextOf(r.dumps[4], "Canvas/LevelCaption"), "Level 2");
  EXPECT_EQ(TextOf(r.dumps[4], "Canvas/Wallet/Total"), "$" + std::to_string(offer));
}

TEST_F(Economy, AGroundLookBoughtWithSavedCoinsIsWornOnTheNextLevel) {
  {
    // The inner scope lets go of the store before Play starts the game on the same folder, so the
    // game finds the 200 coins already saved.
    std::string diagnostic;
    auto store = sf::FileStore::Open(StoreFolder(), &diagnostic);
    store->SetInt("Coin", 200);
  }
  // The last path, Ground, is the object in the scene and not part of the shop; it is dumped so
  // that its material can be checked beside the shelf's labels.
  const std::string shelf = "Canvas/Shop/Ground/Level Canvas/Shop/Ground/Price Ground";
  Played r = Play("frames 2\n"
                  "dump " + shelf + "\n"
                  "click Canvas/Shop/Ground/Buy\n"
                  "dump " + shelf + " Canvas/Wallet/Total\n"
                  "click Canvas/Shop/Ground/Buy\n"  // 50 left: Sand costs 500
                  "call SceneControl SceneControl.NextLevel\n"
                  "frames 2\n"
                  "dump " + shelf + " Background\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 3u);
  EXPECT_EQ(TextOf(r.dumps[0], "Canvas/Shop/Ground/Level"), "Level 1");
  EXPECT_EQ(TextOf(r.dumps[0], "Canvas/Shop/Ground/Price"), "$150");
  EXPECT_EQ(Look(r.dumps[0], "Ground"), "assets/materials/Ground0Concrete.json");

  const Json& bought = r.dumps[1];
  // 200 saved coins less the $150 price. The dump follows the click with no frame between, so the
  // payment, the labels and the new look must all be in place at once.
  EXPECT_EQ(Stored(bought, "Coin"), 50);
  EXPECT_EQ(Stored(bought, "sellGround1Grass"), 1);
  EXPECT_EQ(TextOf(bought, "Canvas/Wallet/Total"), "$50");
  EXPECT_EQ(TextOf(bought, "Canvas/Shop/Ground/Level"), "Level 2");
  EXPECT_EQ(TextOf(bought, "Canvas/Shop/Ground/Price"), "$500");
  EXPECT_EQ(Look(bought, "Ground"), "assets/materials/Ground1Grass.json");

  const Json& next = r.dumps[2];
  EXPECT_EQ(next.at("scene").at("index"), 2);
  // This also checks the second Buy click: 50 coins do not cover $500, so neither the balance nor
  // the look may have moved since the previous dump.
  EXPECT_EQ(Stored(next, "Coin"), 50);
  EXPECT_EQ(Look(next, "Ground"), "assets/materials/Ground1Grass.json");
  // The background keeps its starting look, which shows that the purchase touched the ground
  // alone.
  EXPECT_EQ(Look(next, "Background"), "assets/materials/Background0Plain.json");
}

// Uses manual adverts to set the two outcomes side by side: the table's advert gets "ads reward"
// before "ads close", the bidding screen's gets only the close.
TEST_F(Economy, ARewardClosedEarlyPaysNothingAndAWatchedOneGivesATable) {
  // The shelves are on show before the start (and after the win): the table is bought there.
  Played r = Play("ads manual\n"
                  "frames 2\n"
                  "dump\n"
                  "ads load\nads load\n"
                  "click Canvas/Shop/Table/Buy\n"
                  "ads reward\n"
                  "ads close\n"
                  "frames 1\n"
                  "dump Table Canvas/Shop/Table/Level\n" +
                  kToBidding +
                  "click Canvas/Bid/Panel/Remaining/Next\n"
                  "click Canvas/Bid/Panel/Remaining/Next\n"
                  "click Canvas/Bid/Panel/Remaining/Best\n"
                  "ads load\nads load\nads load\n"
                  "frames 1\n"
                  "dump AdOverlay Canvas/Shop/Table\n"
                  "ads close\n"
                  "frames 2\n"
                  "dump " + kBid + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 4u);
  // The banner and the table shelf wait for the script; the screen's adverts come with it.
  EXPECT_EQ(r.dumps[0].at("ads").at("mode"), "manual");
  // The two requests match the two "ads load" commands that the script gives before it clicks Buy.
  EXPECT_EQ(r.dumps[0].at("ads").at("pending").size(), 2u);

  const Json& table = r.dumps[1];
  EXPECT_EQ(Stored(table, "sellTable1Walnut"), 1);
  // The table was paid for by the advert, so the wallet stays at zero.
  EXPECT_EQ(Stored(table, "Coin"), 0);
  EXPECT_EQ(Look(table, "Table"), "assets/materials/Table1Walnut.json");
  EXPECT_EQ(TextOf(table, "Canvas/Shop/Table/Level"), "Level 2");

  // Proves that an advert was really up before the close; without this, the missing final offer
  // below could simply mean that none was shown.
  EXPECT_EQ(Object(r.dumps[2], "AdOverlay").at("components").at("AdOverlay").at("kind"), "rewarded");
  EXPECT_FALSE(Shown(r.dumps[2], "Canvas/Shop/Table"));  // no shopping while selling

  const Json& closed = r.dumps[3];
  EXPECT_FALSE(Shown(closed, "Canvas/Bid/Panel/Final"));
  // The player is back at the third offer with the counter still up, so the sale can go on without
  // the reward.
  EXPECT_EQ(TextOf(closed, "Canvas/Bid/Panel/Remaining/Counter"), "Offer 3 of 3");
  EXPECT_EQ(Stored(closed, "Coin"), 0);
  EXPECT_TRUE(closed.at("ads").at("shown").is_null());
}

// A finger on the advert's close button, as the player taps it: down and up on the button
// drawn at the top right of the runner's 540 x 960 screen (touch positions are y up).
std::string TapClose() {
  // The size has to match the runner's screen, or the tap lands beside the button. The box is
  // measured from the top and touches from the bottom, so the middle height is subtracted from
  // 960: a middle of 40 becomes a touch at 920.
  const sf::RectF box = sf::AdOverlayCloseBox(540, 960);
  const int x = static_cast<int>((box.x0 + box.x1) / 2), y = 960 - static_cast<int>((box.y0 + box.y1) / 2);
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  // Press and release use the same point and each is followed by a frame, so the game sees them in
  // separate frames and has handled the release before the next command.
  return "touch began " + at + "\nframes 1\ntouch ended " + at + "\nframes 1\n";
}

// Here the close comes through touch input instead of "ads close", so it also checks that the
// overlay takes the finger while the game lies beneath it.
TEST_F(Economy, AFingerOnTheOverlaysCloseButtonClosesTheAdvertAndTheRewardArrives) {
  Played r = Play("ads manual\n" + kToBidding +
                  "click Canvas/Bid/Panel/Remaining/Next\n"
                  "click Canvas/Bid/Panel/Remaining/Next\n"
                  "dump Canvas/Bid/Panel\n"
                  "click Canvas/Bid/Panel/Remaining/Best\n"
                  "ads load\nads load\nads load\nads load\nads load\n"
                  "frames 1\n"
                  // A tap beside the button closes nothing: the advert covers the game.
                  "touch began 270 480\nframes 1\ntouch ended 270 480\nframes 1\n"
                  "dump AdOverlay\n"
                  "ads reward\n"
                  "frames 1\n"
                  "dump AdOverlay\n" + TapClose() +
                  "dump " + kBid + "\n"
                  "click Canvas/Bid/Panel/Final/Accept\n"
                  "frames 1\n"
                  "dump Canvas/WinPanel/Panel/Earned\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.dumps.size(), 5u);
  // Read from the dump made before Best is clicked, since the offer changes once the reward is in.
  const int highest = Object(r.dumps[0], "Canvas/Bid/Panel").at("components").at("BidController").at("highestOffer").get<int>();

  const Json& covered = r.dumps[1];
  EXPECT_EQ(Object(covered, "AdOverlay").at("components").at("AdOverlay").at("kind"), "rewarded");
  EXPECT_FALSE(covered.at("ads").at("shown").is_null()) << "a tap off the close button leaves the advert up";

  const Json& earned = r.dumps[2];
  // The overlay is still there with the reward marked as earned: "ads reward" does not close the
  // advert, which leaves that to the tap.
  EXPECT_TRUE(Object(earned, "AdOverlay").at("components").at("AdOverlay").at("rewardEarned").get<bool>());

  const Json& back = r.dumps[3];
  EXPECT_TRUE(back.at("ads").at("shown").is_null()) << "the finger closed the advert";
  EXPECT_TRUE(Shown(back, "Canvas/Bid/Panel/Final")) << "the reward reached the bidding screen";
  const int offer = std::stoi(TextOf(back, "Canvas/Bid/Panel/Offer").substr(1));
  EXPECT_GE(offer, highest);
  // The same range as for an advert that closes itself: from the highest offer up to, but not
  // including, one and a half times it, rounded down.
  EXPECT_LT(offer, highest + highest / 2);

  EXPECT_EQ(TextOf(r.dumps[4], "Canvas/WinPanel/Panel/Earned"), "$" + std::to_string(offer));
  // The amount shown on the bidding screen, the win panel and the saved balance must all agree.
  EXPECT_EQ(Stored(r.dumps[4], "Coin"), offer);
}

}  // namespace
