/*
 * Checks how each CXForm kind is made from its numeric id, saved as a binary record, read back
 * through ReadXForm, copied, and dumped as text. recordOf and ints both go through ByteWriter, so
 * a saved record can be compared with a plain list of 32-bit values, and dumpOf captures Dump's
 * text. everyKindEdited builds one edit of each kind with parameters away from their defaults, and
 * it feeds the round-trip and locale tests. Damaged records are expected to fail the read, while
 * non-finite floats are read and written as the neutral value of their field.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "imaging/XForm.h"
#include "platform/ByteStream.h"
#include "platform/NumberFormat.h"

namespace {

// Collects Save's output in a memory sink, so whole records can be compared as byte vectors.
std::vector<uint8_t> recordOf(const CXFormBase& edit)
{
    platform::MemorySink sink;
    platform::ByteWriter w(sink);
    edit.Save(w);
    return sink.take();
}

// Lays the values out through ByteWriter::i32, so expected records follow whatever byte order the
// writer uses rather than being spelled out byte by byte.
std::vector<uint8_t> ints(std::initializer_list<int32_t> values)
{
    platform::MemorySink sink;
    platform::ByteWriter w(sink);
    for (int32_t v : values)
        w.i32(v);
    return sink.take();
}

std::string dumpOf(const CXFormBase& edit)
{
    std::string s;
    edit.Dump(s);
    return s;
}

// Every kind with parameters set away from their defaults.
std::vector<std::unique_ptr<CXFormBase>> everyKindEdited()
{
    std::vector<std::unique_ptr<CXFormBase>> all;
    // Ids 1 to 16 are tried. CreateXForm returns null for 6, which is skipped.
    for (int id = 1; id <= 16; ++id) {
        std::unique_ptr<CXFormBase> e = CreateXForm(id);
        if (!e)
            continue;
        // Strength is 40 + id, so each kind's record carries a strength of its own, from 41 to 56.
        e->strength = 40 + id;
        // Each dynamic_cast succeeds only for its own class, so only the fields that kind actually
        // has are set.
        if (auto* r = dynamic_cast<CXFormRotateCCW*>(e.get()))
            r->degrees = 270;
        if (auto* z = dynamic_cast<CXFormZoomWindow*>(e.get()))
            z->rect = {10, 20, 300, 200};
        if (auto* r = dynamic_cast<CXFormRotate*>(e.get()))
            r->angle = -0.75f;
        if (auto* r = dynamic_cast<CXFormRedEye*>(e.get()))
            r->point = {120, 45};
        if (auto* s = dynamic_cast<CXFormSRT*>(e.get())) {
            s->scale = 1.5f;
            s->angle = 0.25f;
            s->offsetX = -3.5f;
            s->offsetY = 12.125f;
        }
        if (auto* b = dynamic_cast<CXFormBrightness*>(e.get()))
            b->delta = -40;
        if (auto* c = dynamic_cast<CXFormContrast*>(e.get()))
            c->contrast = 30;
        all.push_back(std::move(e));
    }
    return all;
}

}  // namespace

TEST(XFormRecords, KindsIdsDefaultsAndDumpNames)
{
    struct Kind {
        int id;
        int strength;
        const char* dumpName;
        const char* defaultText;
    };
    // Default Dump text is each parameter and then the strength, each followed by a space, with
    // floats at six decimals. Ids 10 and 12 have kinds but empty dump names.
    const Kind kinds[] = {
        {1, 0, "RotateCCW", "90 0 "},
        {2, 100, "ZoomWindow", "0 0 0 0 100 "},
        {3, 0, "HistEq", "0 "},
        {4, 0, "Desaturate", "0 "},
        {5, 0, "Sharpen", "0 "},
        {7, 0, "BritContr", "0 "},
        {8, 100, "Rotate", "0.000000 100 "},
        {9, 0, "HistAdjust", "0 "},
        {10, 0, "", "0 "},
        {11, 100, "SRT", "1.000000 0.000000 0.000000 0.000000 100 "},
        {12, 0, "", "0 "},
        {13, 100, "Mirror", "100 "},
        {14, 100, "Despeckle", "100 "},
        {15, 100, "Brightness", "90 100 "},
        {16, 100, "Contrast", "90 100 "},
    };
    for (const Kind& k : kinds) {
        std::unique_ptr<CXFormBase> e = CreateXForm(k.id);
        ASSERT_NE(e, nullptr) << k.id;
        EXPECT_EQ(e->GetType(), k.id);
        EXPECT_EQ(e->strength, k.strength) << k.id;
        EXPECT_STREQ(XFormDumpName(k.id), k.dumpName);
        EXPECT_EQ(dumpOf(*e), k.defaultText) << k.id;
    }
    // Ids 0, 6, 17 and -1 make no edit.
    for (int id : {0, 6, 17, -1})
        EXPECT_EQ(CreateXForm(id), nullptr) << id;
    // XFormDumpName still names id 6, even though CreateXForm makes nothing for it.
    EXPECT_STREQ(XFormDumpName(6), "Mag");
}

TEST(XFormRecords, RecordLayoutsAreFieldsBackToBack)
{
    CXFormRedEye redEye;
    redEye.point = {120, 45};
    // Fields are written back to back as 32-bit values, after the kind id.
    EXPECT_EQ(recordOf(redEye), ints({10, 0, 120, 45})) << "red-eye alone writes its strength first";

    CXFormBrightness brightness;
    brightness.delta = -40;
    // Brightness writes id 15, then delta -40, then the default strength 100.
    EXPECT_EQ(recordOf(brightness), ints({15, -40, 100}));
    EXPECT_EQ(dumpOf(brightness), "-40 100 ");

    CXFormZoomWindow zoom;
    zoom.rect = {1, 2, 3, 4};
    EXPECT_EQ(recordOf(zoom), ints({2, 1, 2, 3, 4, 100}));

    CXFormRotate rotate;
    rotate.angle = 1.0f;
    // Floats are stored as their bit pattern in an i32 slot, and 1.0f is 0x3F800000.
    EXPECT_EQ(recordOf(rotate), ints({8, 0x3F800000, 100}));

    CXFormSRT srt;
    EXPECT_EQ(recordOf(srt), ints({11, 0x3F800000, 0, 0, 0, 100}));
    EXPECT_EQ(recordOf(CXFormMirror{}), ints({13, 100}));
}

TEST(XFormRecords, EveryKindRoundTripsAndCopiesDeeply)
{
    for (const auto& edit : everyKindEdited()) {
        const std::vector<uint8_t> bytes = recordOf(*edit);
        platform::ByteReader r{std::span<const uint8_t>(bytes)};
        // ReadXForm reads the id, builds that kind and reads its fields in Save's order. A
        // remaining() of 0 shows that it took exactly one record.
        std::unique_ptr<CXFormBase> back = ReadXForm(r);
        ASSERT_NE(back, nullptr) << edit->GetType() << ": " << r.error();
        EXPECT_EQ(r.remaining(), 0u);
        EXPECT_EQ(back->GetType(), edit->GetType());
        EXPECT_EQ(recordOf(*back), bytes) << edit->GetType();
        EXPECT_EQ(dumpOf(*back), dumpOf(*edit));

        // Clone must return a new object whose record matches byte for byte.
        std::unique_ptr<CXFormBase> copy = edit->Clone();
        EXPECT_NE(copy.get(), edit.get());
        EXPECT_EQ(recordOf(*copy), bytes) << "a copy has the same kind, strength and parameters";
    }
    CXFormSRT srt;
    srt.scale = 2.5f;
    srt.offsetY = -1.0f;
    srt.strength = 7;
    // The copy constructor must carry scale, offsets and strength, checked here through Dump.
    const CXFormSRT copied(srt);
    EXPECT_EQ(dumpOf(copied), "2.500000 0.000000 0.000000 -1.000000 7 ");
}

TEST(XFormRecords, DumpsUseAPointUnderADecimalCommaLocale)
{
    // The current locale name is copied into a string, because the pointer setlocale returns can
    // be overwritten by the next call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/install-deps.sh generates this locale";
    char probe[16];
    // printf under this locale prints a decimal comma, so any point in the dumps below comes from
    // the project's own number formatting.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale is in force";

    std::string text;
    for (const auto& edit : everyKindEdited())
        edit->Dump(text);
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    EXPECT_NE(text.find("-0.750000 "), std::string::npos);
    // This is the SRT edit from everyKindEdited; id 11 gives it strength 40 + 11 = 51.
    EXPECT_NE(text.find("1.500000 0.250000 -3.500000 12.125000 51 "), std::string::npos);
    // formatFixed gives six decimals like %f: 1234567.0625 shows as 1234567.062500, and a tiny
    // negative value keeps its sign as -0.000000.
    EXPECT_EQ(platform::formatFixed(1234567.0625), "1234567.062500");
    EXPECT_EQ(platform::formatFixed(-0.0000004), "-0.000000");
    EXPECT_EQ(platform::formatInt(-2147483648LL), "-2147483648");
    // Restores the saved locale so that later tests run under the locale they started with.
    std::setlocale(LC_ALL, before.c_str());
}

TEST(XFormRecords, SetAngleNormalisesToQuarterTurns)
{
    // The angle is brought into 0 to 359 and then rounded down to a multiple of 90: -1 becomes 359
    // and then 270, and 89 becomes 0. INT_MIN is -128 modulo 360, that is 232, so it gives 180.
    const std::pair<int, int> cases[] = {{-1, 270}, {719, 270}, {360, 0}, {-90, 270}, {450, 90},
                                         {89, 0},   {181, 180}, {std::numeric_limits<int>::min(), 180}};
    for (auto [in, out] : cases) {
        CXFormRotateCCW r;
        r.SetAngle(in);
        EXPECT_EQ(r.degrees, out) << in;
    }
}

TEST(XFormRecords, DamagedRecordsFailTheRead)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"id 6 names no kind and cannot be skipped", ints({6, 0})},
        {"id 0", ints({0})},
        {"id above 16", ints({17, 0})},
        {"cut short", ints({15, -40})},
        {"empty", {}},
    };
    // A failure shows up twice: ReadXForm returns null and the reader's ok() turns false.
    for (const Case& c : cases) {
        platform::ByteReader r{std::span<const uint8_t>(c.bytes)};
        EXPECT_EQ(ReadXForm(r), nullptr) << c.name;
        EXPECT_FALSE(r.ok()) << c.name;
    }

    // This record is id 1 with stored degrees 450 and strength 3; reading it puts the angle
    // through the same quarter-turn rule, so 450 becomes 90.
    const std::vector<uint8_t> turn = ints({1, 450, 3});
    platform::ByteReader r{std::span<const uint8_t>(turn)};
    const std::unique_ptr<CXFormBase> e = ReadXForm(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<CXFormRotateCCW&>(*e).degrees, 90) << "stored degrees are brought to a quarter turn";
    EXPECT_EQ(e->strength, 3);
}

TEST(XFormRecords, ValuesThatAreNoFiniteNumberReadAndWriteAsTheValueThatChangesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto bits = [](float f) {
        int32_t v;
        std::memcpy(&v, &f, 4);
        return v;
    };
    constexpr int32_t kOne = 0x3F800000;  // 1.0f
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        std::vector<uint8_t> rewritten;
    };
    // A rotation angle falls back to 0, an SRT scale to 1, and an SRT angle or offset to 0. The
    // strength read is kept, as the 7 shows.
    const Case cases[] = {
        {"rotation that is not a number", ints({8, bits(nan), 100}), ints({8, 0, 100})},
        {"infinite rotation", ints({8, bits(-inf), 7}), ints({8, 0, 7})},
        {"infinite SRT scale", ints({11, bits(inf), 0, 0, 0, 100}), ints({11, kOne, 0, 0, 0, 100})},
        {"SRT angle that is not a number", ints({11, kOne, bits(nan), 0, 0, 100}), ints({11, kOne, 0, 0, 0, 100})},
        {"infinite SRT offset", ints({11, kOne, 0, 0, bits(-inf), 100}), ints({11, kOne, 0, 0, 0, 100})},
    };
    for (const Case& c : cases) {
        // The record after it is read too.
        std::vector<uint8_t> bytes = c.record;
        // A valid brightness record follows, to show that reading a bad float still consumes
        // exactly its own four bytes.
        const std::vector<uint8_t> next = ints({15, -40, 100});
        bytes.insert(bytes.end(), next.begin(), next.end());
        platform::ByteReader r{std::span<const uint8_t>(bytes)};
        const std::unique_ptr<CXFormBase> e = ReadXForm(r);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(recordOf(*e), c.rewritten) << c.name;
        // Dump must not print a non-finite value either.
        EXPECT_EQ(dumpOf(*e).find("nan"), std::string::npos) << c.name;
        EXPECT_EQ(dumpOf(*e).find("inf"), std::string::npos) << c.name;
        const std::unique_ptr<CXFormBase> after = ReadXForm(r);
        ASSERT_NE(after, nullptr) << c.name;
        EXPECT_EQ(after->GetType(), 15) << c.name;
        EXPECT_TRUE(r.ok()) << c.name;
    }

    // An edit that came to hold such a value in memory never writes it.
    CXFormSRT srt;
    srt.scale = nan;
    srt.offsetX = inf;
    srt.strength = 100;
    EXPECT_EQ(recordOf(srt), ints({11, kOne, 0, 0, 0, 100}));
    CXFormRotate rotate;
    rotate.angle = -inf;
    rotate.strength = 100;
    EXPECT_EQ(recordOf(rotate), ints({8, 0, 100}));
}
