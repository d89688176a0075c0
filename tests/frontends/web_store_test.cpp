// The browser's saved game: written through on every change, damage handled as on the
// desktop, refused writes kept in memory and retried.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/web/web_store.h"
#include "platform/store/file_store.h"

namespace {

struct Browser {
  std::string saved;
  std::vector<std::string> aside;  // damaged saves kept under names of their own
  bool refuse = false;             // the storage is full
  int writes = 0;
  std::vector<std::string> lines;
  sf::WebStore Open() {
    return sf::WebStore([this] { return saved; },
                        [this](const std::string& t) {
                          ++writes;
                          if (refuse) return false;
                          saved = t;
                          return true;
                        },
                        [this](const std::string& t) {
                          if (refuse) return false;
                          aside.push_back(t);
                          return true;
                        },
                        [this](const std::string& l) { lines.push_back(l); });
  }
};

TEST(WebStore, EveryChangeIsInStorageAtOnceAndReadsBack) {
  Browser b;
  {
    sf::WebStore s = b.Open();
    s.SetInt("Coin", 120);
    s.SetFloat("Radius", 0.25f);
    EXPECT_EQ(b.writes, 2);
    s.SetInt("Coin", 120);  // no change, no write
    EXPECT_EQ(b.writes, 2);
  }
  sf::WebStore again = b.Open();
  EXPECT_EQ(again.GetInt("Coin"), 120);
  EXPECT_FLOAT_EQ(again.GetFloat("Radius"), 0.25f);
  EXPECT_TRUE(b.lines.empty());
}

TEST(WebStore, ADamagedRecordIsDroppedWithOneLineAndTheRestKept) {
  Browser b;
  {
    sf::WebStore s = b.Open();
    s.SetInt("Coin", 120);
    s.SetInt("LevelId", 3);
  }
  size_t at = b.saved.find("LevelId");
  ASSERT_NE(at, std::string::npos);
  b.saved[at] = 'X';  // the record's checksum no longer matches
  const std::string damaged = b.saved;
  sf::WebStore s = b.Open();
  EXPECT_EQ(s.GetInt("Coin"), 120);
  EXPECT_FALSE(s.HasKey("LevelId"));
  ASSERT_EQ(b.lines.size(), 1u);
  EXPECT_EQ(b.lines[0], "The saved game was damaged: what could be read is kept, and the original is set aside.");
  // The original is kept aside byte for byte, and what was readable is saved afresh at once.
  EXPECT_EQ(b.aside, std::vector<std::string>{damaged});
  EXPECT_TRUE(sf::store_file::Decode(b.saved).problems.empty());
  b.lines.clear();
  sf::WebStore again = b.Open();
  EXPECT_TRUE(b.lines.empty());
  EXPECT_EQ(again.GetInt("Coin"), 120);
}

// A version field that is no number this game knows cannot come from a newer game (which
// writes a larger number): it is damage, and the records that check out are kept.
TEST(WebStore, AnUnreadableVersionIsDamageNotANewerSave) {
  Browser b;
  b.saved = sf::store_file::WithCrc("sprayfair-store 2x 1") + "\n" + sf::store_file::EncodeRecord("Coin", {false, 40, 0});
  sf::WebStore s = b.Open();
  EXPECT_EQ(s.GetInt("Coin"), 40);
  ASSERT_EQ(b.lines.size(), 1u);
  EXPECT_EQ(b.lines[0], "The saved game was damaged: what could be read is kept, and the original is set aside.");
  EXPECT_EQ(b.aside.size(), 1u);
  s.SetInt("Coin", 41);
  EXPECT_FALSE(s.unsaved());
  EXPECT_EQ(b.Open().GetInt("Coin"), 41);
}

// Storage full as a damaged save is found: the original is not overwritten before it is kept
// aside; the values wait in memory until there is room.
TEST(WebStore, ADamagedSaveIsNeverOverwrittenBeforeItIsKeptAside) {
  Browser b;
  {
    sf::WebStore s = b.Open();
    s.SetInt("Coin", 120);
    s.SetInt("LevelId", 3);
  }
  b.saved[b.saved.find("LevelId")] = 'X';
  const std::string damaged = b.saved;
  b.refuse = true;
  sf::WebStore s = b.Open();
  EXPECT_TRUE(s.unsaved());
  s.SetInt("Coin", 130);
  EXPECT_EQ(b.saved, damaged);
  ASSERT_EQ(b.lines.size(), 1u) << "one line, not one per write";
  EXPECT_EQ(b.lines[0], "The saved game is damaged and the browser's storage is full: progress is kept until there is room.");
  b.refuse = false;
  s.SetInt("SoundMute", 1);
  EXPECT_FALSE(s.unsaved());
  EXPECT_EQ(b.aside, std::vector<std::string>{damaged});
  EXPECT_EQ(b.Open().GetInt("Coin"), 130);
}

TEST(WebStore, ARefusedWriteKeepsTheValueSaysSoOnceAndIsRetried) {
  Browser b;
  sf::WebStore s = b.Open();
  b.refuse = true;
  s.SetInt("Coin", 5);
  // The second refusal adds no line, so a storage that stays full does not flood the log.
  s.SetInt("Coin", 6);
  EXPECT_EQ(s.GetInt("Coin"), 6);
  EXPECT_TRUE(s.unsaved());
  EXPECT_EQ(b.lines.size(), 1u);
  b.refuse = false;
  // The write carries the whole store, not just the changed key, which is how Coin 6 reaches
  // storage together with LevelId.
  s.SetInt("LevelId", 2);
  EXPECT_FALSE(s.unsaved());
  sf::WebStore later = b.Open();
  EXPECT_EQ(later.GetInt("Coin"), 6);  // the earlier refused change is saved with the next
  EXPECT_EQ(later.GetInt("LevelId"), 2);
}

TEST(WebStore, ASaveItCannotReadIsNeverOverwritten) {
  Browser b;
  const std::string newer = sf::store_file::WithCrc("sprayfair-store 99 0") + "\n";
  b.saved = newer;
  sf::WebStore s = b.Open();
  s.SetInt("Coin", 1);
  EXPECT_EQ(b.writes, 0);
  EXPECT_EQ(b.saved, newer);
  EXPECT_TRUE(b.aside.empty());
  ASSERT_EQ(b.lines.size(), 1u);
  EXPECT_EQ(b.lines[0], "The saved game is from a newer Sprayfair: it is left as it is and progress is not saved.");
}

}  // namespace
