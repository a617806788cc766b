/*
 * Checks that CGizmoBucketDB keeps exactly one relation row beside each item, and that the row
 * travels with its item through every add, insert, removal, sort and copy. The helper fillFive
 * builds five items whose rows carry their own index. agesOf reads the rows back in list order and
 * checks at each position that the row still belongs to the item there. A row the tests have not
 * set keeps the defaults: age -1, both percents -200 and every further slot -1.
 */
#include <gtest/gtest.h>

#include "collection/CGizmoBucketDB.h"
#include "DbFixtures.h"

using dbtests::picture;

namespace {

// The relation rows' ages, which the tests set to the item's GUID word to tell rows apart.
std::vector<int> agesOf(const CGizmoBucketDB& list)
{
    std::vector<int> ages;
    for (int p = 0; p < list.GetCount(); ++p) {
        // Each row's age was set to the number in its item's GUID word, so a row that moved
        // without its item fails here, at its position.
        ages.push_back(list.GetRelation(p).age);
        EXPECT_EQ(ages.back(), int(list.GetAt(p)->guid.data1)) << "row " << p << " left its item";
    }
    return ages;
}

// Five items dated in the order 3, 1, 4, 0, 2, each row marked with its item's GUID word.
void fillFive(CGizmoBucketDB& list)
{
    // Sorted by date ascending the items come as 3, 1, 4, 0, 2 (dates 0, 100, 200, 300, 400),
    // which is what SortsCarryTheRowsAlong expects from Sort(true).
    const int64_t dates[] = {300, 100, 400, 0, 200};
    for (uint32_t g = 0; g < 5; ++g) {
        // The list is appended to, so AddCopy must return g itself; the second argument, also g,
        // is what GetDbIndex reports later.
        ASSERT_EQ(list.AddCopy(*picture(g, "", 0, dates[g]), int(g), nullptr), int(g));
        // A fatal ASSERT above ends only fillFive, not the test, so a failed add still shows as a
        // failure here.
        list.RelationAt(int(g))->age = int(g);
    }
}

}  // namespace

TEST(GizmoBucketTest, EveryAddedItemGetsOneDefaultRow)
{
    CGizmoBucketDB list;
    EXPECT_EQ(list.Add(picture(0, "", 0), 0, nullptr), 0);
    // A freshly added item's row holds only the defaults; nothing is taken from the item.
    const Relation row = list.GetRelation(0);
    EXPECT_EQ(std::vector<int>({row.age, row.datePercent, row.colourPercent, row.further[0], row.further[1],
                                row.further[2], row.further[3]}),
              std::vector<int>({-1, -200, -200, -1, -1, -1, -1}));
    // Outside the list: the defaults, and no row to write into.
    EXPECT_EQ(list.GetRelation(1).datePercent, -200);
    // Reading outside the list, at either end, gives a default row rather than failing, while
    // RelationAt gives null, so nothing can be written there.
    EXPECT_EQ(list.GetRelation(-1).age, -1);
    EXPECT_EQ(list.RelationAt(1), nullptr);

    // Every way in adds exactly one row, where the item goes.
    list.RelationAt(0)->age = 0;
    // Picture 2 lands at position 1, then InsertCopyAt(1) pushes it to 2. The final ages 0 to 4
    // show that its row moved along with it. Inserting at 3, the count at that moment, appends.
    EXPECT_EQ(list.AddCopy(*picture(2, "", 0), 2, nullptr), 1);
    list.RelationAt(1)->age = 2;
    EXPECT_EQ(list.InsertCopyAt(1, *picture(1, "", 0), 1, nullptr), 1);
    list.RelationAt(1)->age = 1;
    EXPECT_EQ(list.InsertCopyAtWithIcon(3, *picture(3, "", 0), -1, nullptr), 3);
    list.RelationAt(3)->age = 3;
    EXPECT_EQ(list.AddCopyWithIcon(*picture(4, "", 0), -1, nullptr), 4);
    list.RelationAt(4)->age = 4;
    EXPECT_EQ(agesOf(list), (std::vector<int>{0, 1, 2, 3, 4}));

    // InsertAt at the count (or beyond) does nothing.
    EXPECT_FALSE(list.InsertAt(5, picture(5, "", 0), 5, nullptr));
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetRelation(5).age, -1);
}

TEST(GizmoBucketTest, RemovalsTakeTheRowWithTheItem)
{
    CGizmoBucketDB list;
    fillFive(list);
    // RemoveAt(2) drops the item with age 2 together with its row. RemoveAt(9) is past the end and
    // changes nothing, leaving 0, 1, 3, 4.
    list.RemoveAt(2);
    list.RemoveAt(9);
    EXPECT_EQ(agesOf(list), (std::vector<int>{0, 1, 3, 4}));
    // TruncateFrom(3) drops position 3 onward, which is the item of age 4. Marking position 1 (age
    // 1) as throw-away then leaves ages 0 and 3.
    list.TruncateFrom(3);
    EXPECT_EQ(agesOf(list), (std::vector<int>{0, 1, 3}));
    list.GetAt(1)->rank = kRankThrowAway;
    list.RemoveThrowAway();
    EXPECT_EQ(agesOf(list), (std::vector<int>{0, 3}));
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    // After RemoveAll the next item goes to position 0 and must get a default row, not the one
    // position 0 had before.
    EXPECT_EQ(list.Add(picture(7, "", 0), 7, nullptr), 0);
    EXPECT_EQ(list.GetRelation(0).age, -1) << "no row was left behind by the clear";
}

TEST(GizmoBucketTest, SortsCarryTheRowsAlong)
{
    CGizmoBucketDB list;
    fillFive(list);
    list.Sort(true);
    EXPECT_EQ(agesOf(list), (std::vector<int>{3, 1, 4, 0, 2}));
    list.Sort(false);
    EXPECT_EQ(agesOf(list), (std::vector<int>{2, 0, 4, 1, 3}));
    // GetDbIndex follows the sort as well: here the database index given at add time equals the
    // age, so the two must match at every position.
    for (int p = 0; p < list.GetCount(); ++p)
        EXPECT_EQ(list.GetDbIndex(p), list.GetRelation(p).age);
}

TEST(GizmoBucketTest, CopyFromGivesFreshRows)
{
    CGizmoBucketDB source;
    fillFive(source);
    CGizmoBucketDB copy;
    copy.Add(picture(9, "", 0), 9, nullptr);
    // CopyFrom replaces the one item the copy held. The five copied items get default rows, not
    // the source's ages, and RelationAt(5) being null shows the old row is gone.
    copy.CopyFrom(source);
    ASSERT_EQ(copy.GetCount(), 5);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(copy.GetRelation(p).age, -1);
    EXPECT_EQ(copy.RelationAt(5), nullptr);
}
