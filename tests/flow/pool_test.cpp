// Object pools: filling once, handing out the lowest free copy, copies that find their way
// back, empty and broken pools, and the one-manager rule.
#include "flow/pool_manager.h"

#include <gtest/gtest.h>

#include "tests/flow/expect_registered.h"

#include "platform/core/registry.h"
#include "platform/reflect/codecs.h"

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"

namespace sf {
namespace {

// Runs a one-level engine whose scene holds a single pool of "Money" copies, so each test can
// pull, move and hide copies and then look at the pool's own list. The constructor describes the
// level, boots it and runs one frame, after which the pool is expected to be filled. Tests then
// pull through the manager and compare the result with the copy at a known index. The pointers
// belong to the running scene, so they are only good while the rig lives.
struct PoolRig {
  MemoryStore store;
  Engine engine{store};
  PoolManager* manager = nullptr;
  GameObject* home = nullptr;
  GameObject* elsewhere = nullptr;
  GameObject* original = nullptr;

  // The scene callback captures `this` and fills the pointers when Boot runs it, so the build list
  // has to be set before Boot and the rig must stay at one address.
  explicit PoolRig(int32_t total, bool withTemplate = true) {
    engine.SetBuildList({{"level", [this, total, withTemplate](Scene& s) {
                            original = s.CreateTemplate("Money");
                            s.CreateObject("Label", original);
                            home = s.CreateObject("Pool");
                            // Raised by 10 so that world and local positions of a copy differ; a
                            // parent at the origin would hide a mix-up of the two.
                            home->SetLocalPosition({0, 10, 0});
                            elsewhere = s.CreateObject("Panel");
                            manager = s.CreateObject("Pools")->AddComponent<PoolManager>();
                            Pooling p;
                            p.POOLNAMES = PoolNames::moneyUI;
                            if (withTemplate) p.template_ = original;
                            p.parent = home;
                            p.totalMember = total;
                            // The entry is copied into the manager, so later state is read from
                            // poolings[0]; `p` itself stays unfilled.
                            manager->poolings.push_back(p);
                          }}});
    engine.Boot();
    engine.Frame();
  }
  // An index past the end throws from at() instead of reading outside the list.
  GameObject* Copy(size_t i) const { return manager->poolings[0].pool.at(i).Get(); }
  GameObject* Pull() { return manager->PullFromPool(PoolNames::moneyUI); }
};

TEST(PoolManager, FillsOnceWithInactiveMembersUnderTheParent) {
  PoolRig r(3);
  EXPECT_TRUE(r.manager->isDone());
  ASSERT_EQ(r.manager->poolings[0].pool.size(), 3u);
  EXPECT_EQ(r.home->children().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    GameObject* c = r.Copy(i);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->activeSelf());
    EXPECT_EQ(c->parent(), r.home);
    EXPECT_NE(c->Child("Label"), nullptr) << "the whole template tree is copied";
    ASSERT_NE(c->GetComponent<PoolMember>(), nullptr);
    EXPECT_EQ(c->GetComponent<PoolMember>()->poolNames, PoolNames::moneyUI);
  }
  // After filling, newObject refers to the last copy made, index 2 of 3; each successful pull then
  // moves it to the copy handed out.
  EXPECT_EQ(r.manager->poolings[0].newObject.Get(), r.Copy(2));
}

TEST(PoolManager, HandsOutTheLowestFreeCopy) {
  PoolRig r(3);
  EXPECT_EQ(r.Pull(), r.Copy(0));
  EXPECT_EQ(r.Pull(), r.Copy(1));
  EXPECT_EQ(r.Pull(), r.Copy(2));
  EXPECT_EQ(r.Pull(), nullptr) << "the pool never grows";
  EXPECT_TRUE(r.Copy(1)->activeSelf());
  // Switching a copy off is all it takes to free it. With 0 and 2 still active, the next pull must
  // find index 1.
  r.Copy(1)->SetActive(false);
  EXPECT_EQ(r.Pull(), r.Copy(1));
  EXPECT_EQ(r.manager->poolings[0].newObject.Get(), r.Copy(1));
  // All three copies are out again, so even the right name gives null; the next line gives null
  // because the name matches no pool.
  EXPECT_EQ(r.manager->PullFromPoolNamed("moneyUI"), nullptr);
  EXPECT_EQ(r.manager->PullFromPoolNamed("nope"), nullptr);
}

TEST(PoolManager, PlacesAndTurnsInTheWorld) {
  PoolRig r(2);
  GameObject* a = r.manager->PullFromPool(PoolNames::moneyUI, Vec3{1, 2, 3});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->position(), (Vec3{1, 2, 3}));
  // World y 2 under a parent at y 10 is local y 2 - 10 = -8.
  EXPECT_EQ(a->localPosition(), (Vec3{1, -8, 3})) << "the copy stays under the pool's parent";
  GameObject* b = r.manager->PullFromPool(PoolNames::moneyUI, Vec3{4, 5, 6}, Quat::Euler({0, 90, 0}));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->position(), (Vec3{4, 5, 6}));
  EXPECT_NEAR(b->eulerAngles().y, 90, 1e-3);
}

TEST(PoolManager, DeactivatedCopiesComeBackUnderTheParent) {
  PoolRig r(3);
  GameObject* a = r.Pull();
  a->SetParent(r.elsewhere);
  // No frame runs between this and the check, so the copy must be back under its parent by the
  // time SetActive returns.
  a->SetActive(false);
  EXPECT_EQ(a->parent(), r.home);

  // Hidden with the panel it was moved to: back home, and inactive itself.
  GameObject* b = r.Pull();
  EXPECT_EQ(b, a);
  b->SetParent(r.elsewhere);
  // Here the copy's own flag is still on and only its parent goes off. The return has to clear
  // that flag too, or the copy would show again under the active home.
  r.elsewhere->SetActive(false);
  EXPECT_EQ(b->parent(), r.home);
  EXPECT_FALSE(b->activeSelf());

  // A copy that was never moved stays where it is.
  GameObject* c = r.Pull();
  c->SetActive(false);
  EXPECT_EQ(c->parent(), r.home);

  // With the manager gone (its scene ending, say), a member does nothing.
  r.elsewhere->SetActive(true);
  GameObject* d = r.Pull();
  d->SetParent(r.elsewhere);
  r.manager->RemoveSelf();
  d->SetActive(false);
  EXPECT_EQ(d->parent(), r.elsewhere);
}

TEST(PoolManager, EmptyAndBrokenPoolsPullNothing) {
  struct Case {
    const char* what;
    int32_t total;
    bool withTemplate;
    size_t entries;
  };
  // A count of -4 behaves like 0. Without a template the list still gets its 2 entries, but no
  // copy appears under the parent, and a pull must pass over them and answer null.
  for (const Case& c : {Case{"no members", 0, true, 0}, Case{"negative count", -4, true, 0},
                        Case{"no template", 2, false, 2}}) {
    SCOPED_TRACE(c.what);
    PoolRig r(c.total, c.withTemplate);
    EXPECT_TRUE(r.manager->isDone());
    EXPECT_EQ(r.manager->poolings[0].pool.size(), c.entries);
    EXPECT_TRUE(r.home->children().empty());
    EXPECT_EQ(r.Pull(), nullptr);
  }
}

TEST(PoolManager, ASecondManagerRemovesItselfAndFillsNothing) {
  MemoryStore store;
  Engine e(store);
  PoolManager* first = nullptr;
  GameObject* secondHome = nullptr;
  GameObject* secondObject = nullptr;
  e.SetBuildList({{"level", [&](Scene& s) {
                     GameObject* t = s.CreateTemplate("Money");
                     first = s.CreateObject("Pools")->AddComponent<PoolManager>();
                     // Positional initialisation, so the values follow the field order: name,
                     // template, parent, count, then the empty pool and newObject.
                     first->poolings.push_back({PoolNames::moneyUI, t, s.CreateObject("A"), 1, {}, {}});
                     secondHome = s.CreateObject("B");
                     secondObject = s.CreateObject("Pools2");
                     auto* second = secondObject->AddComponent<PoolManager>();
                     second->poolings.push_back({PoolNames::moneyUI, t, secondHome, 2, {}, {}});
                   }}});
  e.Boot();
  EXPECT_EQ(PoolManager::Instance(), first);
  // Only the component goes; the object that carried it is still there to be asked.
  EXPECT_EQ(secondObject->GetComponent<PoolManager>(), nullptr);
  EXPECT_TRUE(secondHome->children().empty());
  EXPECT_NE(first->PullFromPool(PoolNames::moneyUI), nullptr);
}

// A copy active under an inactive parent counts as free; pulling it switches on nothing.
TEST(Pooling, ACopyHiddenByItsParentCountsAsFree) {
  MemoryStore store;
  Engine e(store);
  e.SetBuildList({{"level", [](Scene&) {}}});
  e.Boot();
  Scene& s = *e.activeScene();
  GameObject* shelf = s.CreateObject("Shelf");
  GameObject* copy = s.CreateObject("Copy", shelf);
  Pooling p;
  p.parent = shelf;
  // The list is filled by hand, with no manager involved, so only the pool's own choice of a free
  // copy is tested.
  p.pool = {copy};
  shelf->SetActive(false);
  // The copy's own flag is still on, so this passes only if "free" is judged by activity in the
  // hierarchy.
  EXPECT_EQ(p.PullFromPool(), copy);
  EXPECT_FALSE(copy->activeInHierarchy());
  p.AddPool(nullptr);  // nothing to return
}

// What a binding (or the runner's `call`) reaches: pull by name with the copy as the
// result, back into the pool that made it, and names that match no pool do nothing.
TEST(PoolManager, BindableFormsPullAndReturnByName) {
  PoolRig r(2);
  const TypeInfo* type = Registry::Get().Find("PoolManager");
  const TypeInfo* owner = nullptr;
  // The argument kind selects the by-name form among the overloads; `owner` receives the type that
  // the calls below need along with the operation.
  const OpInfo* pull = type->FindOp("PullFromPool", ArgKind::String, &owner);
  ASSERT_NE(pull, nullptr);
  bool answers = false;
  Json got = CallOpForResult(*r.manager, *pull, *owner, ArgValue(std::string("moneyUI")), &answers);
  EXPECT_TRUE(answers);
  // A pulled object comes back as its scene path, and a failed pull as JSON null.
  EXPECT_EQ(got, Json(r.Copy(0)->Path()));
  EXPECT_TRUE(r.Copy(0)->activeSelf());
  EXPECT_EQ(CallOpForResult(*r.manager, *pull, *owner, ArgValue(std::string("nope"))), Json(nullptr));

  const OpInfo* back = type->FindOp("BackToPool", ArgKind::Object, &owner);
  ASSERT_NE(back, nullptr);
  // Moved away first, so that finding it under home afterwards proves the call brought it back.
  r.Copy(0)->SetParent(r.elsewhere);
  CallOp(*r.manager, *back, *owner, ArgValue(Ref<GameObject>(r.Copy(0))));
  EXPECT_FALSE(r.Copy(0)->activeSelf());
  EXPECT_EQ(r.Copy(0)->parent(), r.home);
  CallOp(*r.manager, *back, *owner, ArgValue(Ref<GameObject>(r.elsewhere)));
  EXPECT_TRUE(r.elsewhere->activeSelf()) << "an object no pool made is left alone";

  PoolMember* member = r.Copy(1)->GetComponent<PoolMember>();
  const TypeInfo* memberType = Registry::Get().Find("PoolMember");
  const OpInfo* setNames = memberType->FindOp("SetPoolNames", ArgKind::String, &owner);
  ASSERT_NE(setNames, nullptr);
  // Copy 1 was never pulled; the operation answers with the path of the member's own object.
  EXPECT_EQ(CallOpForResult(*member, *setNames, *owner, ArgValue(std::string("moneyUI"))), Json(r.Copy(1)->Path()));
  EXPECT_EQ(member->poolNames, PoolNames::moneyUI);
}

TEST(PoolManager, RegisteredNames) {
  // The registered name is "template", while the C++ field is template_ because the bare word is a
  // keyword.
  ExpectRegistered("Pooling", {"POOLNAMES", "template", "parent", "totalMember", "pool", "newObject"}, {});
  ExpectRegistered("PoolManager", {"poolings", "isDone"},
                   {{"PullFromPool", ArgKind::String}, {"BackToPool", ArgKind::Object}});
  ExpectRegistered("PoolMember", {"pooling", "poolNames"},
                   {{"GoBackToPool", ArgKind::None}, {"SetPoolNames", ArgKind::String}});
}

}  // namespace
}  // namespace sf
