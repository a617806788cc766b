/*
 * Unit tests for the gallery's parts that need no OpenGL device: the scene-file parser and its
 * model-folder path check, the guarded readers for the scene, walk map and .x mesh files, the fit
 * of the escape hint, the driver version gate, walk-map and camera movement, fitting a mesh to a
 * picture's aspect, the exhibition selection and the application start-up. Each test sets
 * testsupport's clock, random source, message-box answers or file-picker results first, and then
 * reads back what was recorded. The start-up tests replace the driver query and the gallery run
 * with lambdas, so InitInstance takes its whole path without opening a window.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../collection/DbFixtures.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "Fakes.h"
#include "gallery/CCamera.h"
#include "gallery/CD3DMesh.h"
#include "gallery/CGalleryApp.h"
#include "gallery/CGalleryDlg.h"
#include "gallery/CTextureRenderer.h"
#include "gallery/CWalkmap.h"
#include "gallery/GlVersionGate.h"
#include "gallery/MeshData.h"
#include "gallery/SceneFile.h"
#include "gallery/World.h"
#include "gallery/XFileScan.h"
#include "GalleryFixtures.h"
#include "platform/FileOps.h"
#include "platform/Services.h"
#include "TestEnv.h"

namespace {

using Kind = SceneCommand::Kind;
using Line = SceneCommand::BlockLine;

// ---- Scene file -------------------------------------------------------------------------------

TEST(SceneFile, ReadsMeshBlocksWithTheirLinesInOrder)
{
    // Lines end in CR LF, and the text ends inside an open Box block. The comment line and the
    // unknown "something else" add nothing, while "PictureFrame here" still counts as
    // PictureFrame.
    const auto c = scenefile::parse("// a comment\r\nMesh room1 {\r\nroom1.x\r\nRenderYReflection\r\nFlipInY\r\n"
                                    "PictureFrame here\r\nsomething else\r\n}\r\nBox crate {\r\n");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].kind, Kind::Mesh);
    EXPECT_EQ(c[0].name, "room1");
    EXPECT_EQ(c[0].file, "room1.x");
    // Only recognised block words are kept, in the order they appear; the first line after the
    // opening brace is taken as the file.
    EXPECT_EQ(c[0].block, (std::vector<Line>{Line::RenderYReflection, Line::FlipInY, Line::PictureFrame}));
    EXPECT_EQ(c[1].kind, Kind::Box);
    // The Box block is still returned, although it never names a file or closes.
    EXPECT_EQ(c[1].name, "crate");
}

TEST(SceneFile, KeywordsCountOnlyAtTheStartOfALine)
{
    // A leading space or a lower-case keyword turns the line into plain text, so nothing in this
    // input is read and the result is empty.
    const auto c = scenefile::parse("  Mesh room1 {\nroom1.x\n}\n mesh floor {\n DisplayFPS = true;\n");
    EXPECT_TRUE(c.empty());
}

TEST(SceneFile, ABlockStillOpenAtTheEndEndsThere)
{
    // With no closing brace and no final newline, the block runs to the end of the text and its
    // last line still counts.
    const auto c = scenefile::parse("Mesh water {\nwater.x\nVideoFrame");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].name, "water");
    EXPECT_EQ(c[0].block, std::vector<Line>{Line::VideoFrame});
}

TEST(SceneFile, SettingsTakeOnlyValuesTheyCanUse)
{
    struct Case {
        const char* line;
        bool kept;
        Kind kind;
        // Flags are compared as value != 0, MaxFrameHeight as a float and FrameResolution as an
        // int, so this one float field serves all three.
        float value;  // flag as 0/1, number, or integer
    };
    // Flags accept TRUE, True and false in any case, but not yes. MaxFrameHeight must be a
    // positive number. FrameResolution is clamped into 16..4096 rather than refused (2 gives 16,
    // 99999 gives 4096). A percent line keeps its text as written and is dropped when it is empty.
    const Case cases[] = {
        {"DisplayGroundPlane = TRUE;", true, Kind::GroundPlane, 1},
        {"DisplayGroundPlane = false", true, Kind::GroundPlane, 0},
        {"DisplayGroundPlane = yes;", false, Kind::GroundPlane, 0},
        {"DisplayFPS = True;", true, Kind::Fps, 1},
        {"MaxFrameHeight = 4.5;", true, Kind::MaxFrameHeight, 4.5f},
        {"MaxFrameHeight = 0;", false, Kind::MaxFrameHeight, 0},
        {"MaxFrameHeight = -3;", false, Kind::MaxFrameHeight, 0},
        {"MaxFrameHeight = tall;", false, Kind::MaxFrameHeight, 0},
        {"FrameResolution = 512;", true, Kind::FrameResolution, 512},
        {"FrameResolution = 2;", true, Kind::FrameResolution, 16},
        {"FrameResolution = 99999;", true, Kind::FrameResolution, 4096},
        {"DisplayPercentLoaded = 40%", true, Kind::Percent, 0},
        {"DisplayPercentLoaded = ", false, Kind::Percent, 0},
    };
    for (const Case& k : cases) {
        // Each setting is parsed alone, so a kept line gives exactly one command.
        const auto c = scenefile::parse(k.line);
        ASSERT_EQ(c.size(), k.kept ? 1u : 0u) << k.line;
        if (!k.kept)
            continue;
        EXPECT_EQ(c[0].kind, k.kind) << k.line;
        if (k.kind == Kind::GroundPlane || k.kind == Kind::Fps)
            EXPECT_EQ(c[0].flag, k.value != 0) << k.line;
        if (k.kind == Kind::MaxFrameHeight)
            EXPECT_FLOAT_EQ(c[0].number, k.value) << k.line;
        if (k.kind == Kind::FrameResolution)
            EXPECT_EQ(c[0].integer, int(k.value)) << k.line;
        if (k.kind == Kind::Percent)
            EXPECT_EQ(c[0].file, "40%");
    }
}

TEST(SceneFile, NamedFilesStayInsideTheModelFolder)
{
    struct Case {
        const char* name;
        bool allowed;
    };
    // Refused: an empty name, an absolute path, any name whose .. steps climb out of the folder
    // (a/../../b.x ends one level above it), .. alone, and a drive-letter path.
    constexpr Case kCases[] = {
        {"room1.x", true},   {"meshes/frame.x", true}, {"", false},         {"/etc/passwd", false},
        {"../secret.x", false}, {"a/../../b.x", false},  {"..", false},        {"c:\\room.x", false},
    };
    for (const Case& c : kCases) {
        const auto path = scenefile::modelFilePath("/data/Model/", c.name);
        EXPECT_EQ(path.has_value(), c.allowed) << c.name;
        if (path)
            EXPECT_EQ(*path, std::string("/data/Model/") + c.name);
    }
}

// ---- The gallery's own files ------------------------------------------------------------------

TEST(GalleryFiles, APipeInPlaceOfAFileIsRefusedAtOnce)
{
    // Nothing ever writes into these pipes: a reader that waited for one would hang here.
    testsupport::HangGuard guard;
    // mkfifo turns each name into a named pipe. The readers must reject the pipe without reading
    // from it, because a read with no writer would block.
    const std::string folder = testsupport::makeTempFolder("pipes") + "/";
    for (const char* name : {"scene.txt", "walkmap.bmp", "room.x"})
        ASSERT_EQ(::mkfifo((folder + name).c_str(), 0600), 0) << name;
    EXPECT_TRUE(scenefile::read(folder + "scene.txt").empty());
    CWalkmap map;
    EXPECT_FALSE(map.Load(folder + "walkmap.bmp"));
    // The walk map reports its failure in a message box with the same text as for a missing file.
    // The scene reader returns an empty list and the mesh loader an error string, and neither puts
    // up a box.
    EXPECT_EQ(testsupport::messageBoxes().texts,
              std::vector<std::string>{"FAILED: Could'nt find: " + folder + "walkmap.bmp"});
    MeshData mesh;
    std::string error;
    EXPECT_FALSE(meshdata::loadXFile(folder + "room.x", mesh, error));
    EXPECT_FALSE(error.empty());
}

// Frames nested the given number deep around a mesh of one triangle.
std::string nestedFrames(int depth)
{
    // Builds a text .x file: the header, depth Frame blocks each opened on its own line, a Mesh of
    // one triangle, then depth closing braces.
    std::string text = "xof 0303txt 0032\n";
    for (int i = 0; i < depth; ++i)
        text += "Frame f" + std::to_string(i) + " {\n";
    text += "Mesh m {\n3;\n0.0;0.0;0.0;,\n1.0;0.0;0.0;,\n0.0;1.0;0.0;;\n1;\n3;0,1,2;;\n}\n";
    for (int i = 0; i < depth; ++i)
        text += "}\n";
    return text;
}

TEST(GalleryFiles, MeshesThatDeclareMoreThanTheyHoldAreRefusedBeforeTheyAreRead)
{
    struct Case {
        const char* name;
        std::string text;
        const char* reason;  // part of the error
    };
    const std::string head = "xof 0303txt 0032\n";
    const std::string triangle = "3;\n0.0;0.0;0.0;,\n1.0;0.0;0.0;,\n0.0;1.0;0.0;;\n";
    // Each case is a small file whose declared counts, structure or format the loader must refuse;
    // reason is a piece of the error text it must report. For example, the first case declares
    // 2,000,000,000 vertices but holds one.
    const Case cases[] = {
        {"two billion vertices in 71 bytes", head + "Mesh bomb {\n 2000000000;\n 0.0;0.0;0.0;;\n 1;\n 3;0,0,0;;\n}\n",
         "declares 2000000000"},
        {"a negative vertex count", head + "Mesh m {\n-1;\n0.0;0.0;0.0;;\n}\n", "negative"},
        {"two billion faces", head + "Mesh m {\n" + triangle + "2000000000;\n3;0,1,2;;\n}\n", "declares 2000000000"},
        {"normals", head + "Mesh m {\n" + triangle + "1;\n3;0,1,2;;\nMeshNormals {\n 900000000;\n 0.0;0.0;1.0;;\n}\n}\n",
         "declares 900000000"},
        {"texture coordinates", head + "Mesh m {\n" + triangle + "1;\n3;0,1,2;;\nMeshTextureCoords {\n 900000000;\n 0.0;0.0;;\n}\n}\n",
         "declares 900000000"},
        {"a material list without its material",
         head + "Mesh m {\n" + triangle + "1;\n3;0,1,2;;\nMeshMaterialList {\n1;\n1;\n0;;\n}\n}\n",
         "holds 0"},
        {"a face naming a vertex that is not there", head + "Mesh{0;1;1;0;}", "names element 0 of 0"},
        {"a face without corners", head + "Mesh{4;0;0;0;1;0;0;1;3;0;1;1;2;3;0,0;1;3;}", "without corners"},
        {"a face's material past the list",
         head + "Mesh m {\n" + triangle + "1;\n3;0,1,2;;\nMeshMaterialList {\n1;\n1;\n7;;\n{shared}\n}\n}\n",
         "names element 7 of 1"},
        {"skinning", head + "Mesh m {\n" + triangle + "1;\n3;0,1,2;;\nSkinWeights {\n\"bone\";\n 1;\n 0;\n 1.0;;\n}\n}\n",
         "SkinWeights"},
        {"40,000 nested frames", nestedFrames(40000), "nested"},
        {"a brace hidden in a name", head + "Frame a {\nMesh m {\n" + triangle +
         "1;\n3;0,1,2;;\nMeshMaterialList {\n1;\n1;\n0;;\nMaterial {\n1.0;1.0;1.0;1.0;;\n0.0;\n0.0;0.0;0.0;;\n"
         "0.0;0.0;0.0;;\nTextureFilename {\n\"}}.bmp\";\n}\n}\n}\n}\n}\n", "quoted"},
        {"the binary form", "xof 0303bin 0032" + std::string(64, '\0'), "text form"},
        {"the compressed form", "xof 0303tzip0032" + std::string(64, 'x'), "text form"},
        {"not a mesh file", "MZ this is something else entirely", "not a mesh file"},
    };
    const std::string folder = testsupport::makeTempFolder("bombs") + "/";
    for (const Case& c : cases) {
        testsupport::writeFile(folder + "mesh.x", c.text);
        MeshData mesh;
        std::string error;
        // The same file name is rewritten for each case, so a refusal can come only from that
        // case's text.
        EXPECT_FALSE(meshdata::loadXFile(folder + "mesh.x", mesh, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // A file past the size a mesh may have is not read at all.
    testsupport::writeFile(folder + "huge.x", head + std::string(xfilescan::kMaxMeshBytes, ' '));
    MeshData mesh;
    std::string error;
    EXPECT_FALSE(meshdata::loadXFile(folder + "huge.x", mesh, error));
}

TEST(GalleryFiles, MeshesWithinTheLimitsStillLoad)
{
    const std::string folder = testsupport::makeTempFolder("nested") + "/";
    // Frames nested as deep as the limit lets a mesh inside them be.
    testsupport::writeFile(folder + "deep.x", nestedFrames(xfilescan::kMaxNesting - 1));
    MeshData mesh;
    std::string error;
    ASSERT_TRUE(meshdata::loadXFile(folder + "deep.x", mesh, error)) << error;
    EXPECT_EQ(mesh.indices.size(), 3u);
    // Counts that fit what follows them exactly, comments and templates around them.
    const std::string text = "xof 0303txt 0032\n// a comment { {\n# another {\n"
                             "template Vector {\n <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n FLOAT x;\n FLOAT y;\n"
                             " FLOAT z;\n}\nMesh m {3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;}";
    // check returns a result that is true on success and carries error() otherwise; it runs here
    // on its own before loadXText.
    ASSERT_TRUE(xfilescan::check(text)) << xfilescan::check(text).error();
    ASSERT_TRUE(meshdata::loadXText(text, mesh, error)) << error;
    EXPECT_EQ(mesh.vertices.size(), 3u);
}

// ---- The hint over the scene -----------------------------------------------------------------

TEST(GalleryHint, SaysHowToLeaveAndHowToWalkAndFitsItsPlace)
{
    // Each phrase must appear in kEscapeText exactly as written, case included.
    const std::string hint = World::kEscapeText;
    for (const char* said : {"ESCAPE", "left button to walk", "right to step back", "Shift", "middle button to run"})
        EXPECT_NE(hint.find(said), std::string::npos) << said;
    // Drawn with the overlay's font into its rectangle: every line whole.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    const QFontMetrics metrics(font);
    const QStringList lines = QString::fromUtf8(World::kEscapeText).split(QLatin1Char('\n'));
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), World::kHintRight - World::kHintLeft) << line.toStdString();
    // Height is checked as line spacing times the number of lines, so adding a line to the hint
    // can fail this check even when every line fits across.
    EXPECT_LE(metrics.lineSpacing() * lines.size(), World::kHintBottom - World::kHintTop);
}

// ---- Version gate -----------------------------------------------------------------------------

TEST(VersionGate, PacksMajorMinorAndLetter)
{
    // Packing puts the major number in bits 16 up, the minor in bits 8–15 and the letter's place
    // in the alphabet in the low byte, with a or A as 1: 'c' gives 3, 'z' gives 0x1A = 26, and 0
    // leaves the byte 0.
    EXPECT_EQ(glgate::PackVersion(9, 0, 'c'), (9u << 16 | 0u << 8 | 3u));
    EXPECT_EQ(glgate::PackVersion(9, 0, 'b'), 0x90002u);
    EXPECT_EQ(glgate::PackVersion(9, 0, 'B'), 0x90002u);
    EXPECT_EQ(glgate::PackVersion(9, 0, 0), 0x90000u);
    EXPECT_EQ(glgate::PackVersion(3, 3, 'z'), 0x3031Au);

    struct Case {
        const char* text;
        uint32_t packed;
        const char* shortText;
    };
    // ParseVersion reads the leading version number. A two-digit minor is kept as written, so
    // "3.30" packs minor 30 (0x1E) and "4.60" minor 60 (0x3C), and a trailing letter packs as
    // above. Text that does not start with a number, such as an OpenGL ES string, or empty text
    // gives 0 and an empty short text.
    const Case cases[] = {
        {"4.5 (Core Profile) Mesa 22.3.6", 0x40500, "4.5"},
        {"3.3.0 NVIDIA 535.1", 0x30300, "3.3"},
        {"3.30", 0x31E00, "3.30"},
        {"4.60 NVIDIA", 0x43C00, "4.60"},
        {"3.2b", 0x30202, "3.2b"},
        {"OpenGL ES 3.2 Mesa", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        // The second argument receives the version part of the text as it stands, e.g. "4.5" from
        // the Core Profile string.
        EXPECT_EQ(glgate::ParseVersion(c.text, &text), c.packed) << c.text;
        EXPECT_EQ(text, c.shortText) << c.text;
    }
}

// The gallery's files and the driver's texts read the same whatever the user's locale: under
// Turkish rules the C library lowers 'I' to a dotless one.
TEST(VersionGate, LettersAndSettingsFoldTheSameUnderATurkishLocale)
{
    testsupport::TurkishLocale turkish;
    EXPECT_EQ(glgate::PackVersion(9, 0, 'I'), 0x90009u);
    EXPECT_EQ(glgate::ParseVersion("9.0I"), 0x90009u);
    const auto c = scenefile::parse("DisplayGroundPlane = TRUE;\nDisplayFPS = FALSE;");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_TRUE(c[0].flag);
    EXPECT_FALSE(c[1].flag);
}

TEST(VersionGate, NeedsOpenGl33AndGlsl330)
{
    // The GL and GLSL versions are each compared against their own threshold, since "3.3" packs to
    // 0x30300 while "3.30" packs to 0x31E00.
    const uint32_t glsl330 = glgate::ParseVersion("3.30");
    EXPECT_TRUE(glgate::Passes(glgate::ParseVersion("3.3"), glsl330));
    EXPECT_TRUE(glgate::Passes(glgate::ParseVersion("4.5"), glgate::ParseVersion("4.50")));
    EXPECT_FALSE(glgate::Passes(glgate::ParseVersion("3.2"), glsl330));
    EXPECT_FALSE(glgate::Passes(glgate::ParseVersion("3.3"), glgate::ParseVersion("1.50")));
    // Zero for both, an unreadable version, does not pass.
    EXPECT_FALSE(glgate::Passes(0, 0));
}

// ---- Walk map and camera ----------------------------------------------------------------------

TEST(Walkmap, ReadsTheColourTableIntoRowZeroAndEachStoredRowOneRowUp)
{
    const std::string folder = testsupport::makeTempFolder("walkmap") + "/";
    // Colour-table entry i has the same value i in each colour byte, so each entry's four bytes in
    // the file are i, i, i, 0.
    std::vector<uint32_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = uint32_t(i) * 0x010101u;
    std::vector<uint8_t> rows(2048);
    for (size_t i = 0; i < 1024; ++i) {
        rows[i] = 7;           // stored row 0: the picture's bottom row
        rows[1024 + i] = 255;  // stored row 1
    }
    // Only two rows are stored although the height says 3, so the third row must come out as
    // zeros.
    testsupport::writeFile(folder + "walkmap.bmp", gallerytest::walkmapBytes(1024, 3, table, rows));
    CWalkmap map;
    ASSERT_TRUE(map.Load(folder + "walkmap.bmp"));
    EXPECT_TRUE(map.loaded);
    // Row 0: the table's bytes blue, green, red, 0 of entries 0, 1, ...
    EXPECT_EQ(map.cells[4], 1);
    EXPECT_EQ(map.cells[7], 0);
    EXPECT_EQ(map.cells[8], 2);
    // Cell 1024 + 100 is column 100 of row 1, which holds stored row 0.
    EXPECT_EQ(map.cells[1024 + 100], 7);
    EXPECT_EQ(map.cells[2048 + 100], 255);
    EXPECT_EQ(map.cells[3072 + 100], 0);  // past the file's rows
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

TEST(Walkmap, OtherDepthsAndMissingFilesLeaveTheFloorFlat)
{
    const std::string folder = testsupport::makeTempFolder("walkmap24") + "/";
    testsupport::writeFile(folder + "walkmap.bmp",
                           gallerytest::walkmapBytes(1024, 2, {}, std::vector<uint8_t>(2048, 255), 24));
    CWalkmap map;
    EXPECT_FALSE(map.Load(folder + "walkmap.bmp"));
    EXPECT_FALSE(map.Load(folder + "nothing.bmp"));
    EXPECT_FALSE(map.loaded);
    // After failed loads, all kSize cells stay 0, a flat floor.
    EXPECT_EQ(std::count(map.cells.begin(), map.cells.end(), 0), CWalkmap::kSize);
    EXPECT_EQ(testsupport::messageBoxes().texts,
              (std::vector<std::string>{"Wrong color depth: 24", "FAILED: Could'nt find: " + folder + "nothing.bmp"}));
}

class CameraTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::makeTempFolder("camera") + "/";
        // A flat floor: every cell 0.
        testsupport::writeFile(folder + "walkmap.bmp",
                               gallerytest::walkmapBytes(1024, 1024, {}, std::vector<uint8_t>(1024 * 1024, 0)));
        // Built on a flat 1024 × 1024 walk map of zero cells, so no move is blocked until a test
        // writes walls. The screen size 1024 × 768 fixes the cursor's centre.
        camera = std::make_unique<CCamera>(1024, 768, folder, input);
    }

    // One frame after the given time.
    void frame(double seconds)
    {
        // The fake clock advances first, so Update sees exactly the given seconds since the last
        // frame.
        testsupport::clock().advance(seconds);
        camera->Update();
    }

    float walked(const Vec3& from) const
    {
        // Distance in the floor plane only; the eye's height, which the head bob changes, is left
        // out.
        return std::hypot(camera->eye.x - from.x, camera->eye.z - from.z);
    }

    void wallAt(float x0, float x1, float z0, float z1)
    {
        // Cells are marked every 0.05 units across the rectangle, both ends included.
        for (float z = z0; z <= z1; z += 0.05f)
            for (float x = x0; x <= x1; x += 0.05f)
                camera->walkmap.cells[size_t(CWalkmap::Index(x, z))] = CWalkmap::kWall;
    }

    std::string folder;
    CameraInput input;
    std::unique_ptr<CCamera> camera;
};

TEST_F(CameraTest, StartsAtTheCentreFacingMinusZ)
{
    // After construction, the cursor stands at the screen's centre, (512, 384) for 1024 × 768.
    EXPECT_EQ(input.cursorX, 512);
    EXPECT_EQ(input.cursorY, 384);
    EXPECT_TRUE(camera->running);
    frame(1.0 / 30.0);
    EXPECT_NEAR(camera->lookAt.x - camera->eye.x, 0.0f, 1e-4f);
    EXPECT_NEAR(camera->lookAt.z - camera->eye.z, -1.0f, 1e-4f);
    EXPECT_NEAR(camera->eye.x, 0.0f, 1e-6f);
    EXPECT_NEAR(camera->eye.z, 0.0f, 1e-6f);
}

TEST_F(CameraTest, WalksOneStepPerThirtiethOfASecond)
{
    struct Case {
        const char* name;
        double seconds;
        bool fast;
        float distance;
    };
    // A step is 0.12 per 1/30 s and scales with the frame's length, so 1/60 s gives 0.06, and fast
    // triples it to 0.36. A frame longer than 1/30 s, here 0.5 s, still moves one step, not
    // fifteen.
    constexpr Case kCases[] = {
        {"30 frames a second", 1.0 / 30.0, false, 0.12f},
        {"three times as fast", 1.0 / 30.0, true, 0.36f},
        {"60 frames a second", 1.0 / 60.0, false, 0.06f},
        {"a long frame is one step", 0.5, false, 0.12f},
        {"a long fast frame", 0.5, true, 0.36f},
    };
    for (const Case& c : kCases) {
        // Reset and a first frame before each case set the start point and the clock, so only the
        // measured frame moves the eye.
        camera->Reset();
        frame(1.0 / 30.0);
        input.forward = true;
        camera->fast = c.fast;
        const Vec3 before = camera->eye;
        frame(c.seconds);
        EXPECT_NEAR(walked(before), c.distance, 1e-4f) << c.name;
        EXPECT_LT(camera->eye.z, before.z) << c.name;
        input.forward = false;
    }
}

TEST_F(CameraTest, BackAndStrafeMoveTheirWays)
{
    frame(1.0 / 30.0);
    struct Case {
        const char* name;
        // A pointer to member picks which input flag each case switches on and off.
        bool CameraInput::*flag;
        float dx;
        float dz;
    };
    // Back moves 0.12 toward +z, the length of a forward step, and a strafe moves 0.1 sideways.
    // Facing -z, strafing left goes toward +x.
    const Case cases[] = {
        {"back", &CameraInput::back, 0.0f, 0.12f},
        {"strafe left goes toward +x facing -z", &CameraInput::strafeLeft, 0.1f, 0.0f},
        {"strafe right", &CameraInput::strafeRight, -0.1f, 0.0f},
    };
    for (const Case& c : cases) {
        const Vec3 before = camera->eye;
        input.*(c.flag) = true;
        frame(1.0 / 30.0);
        input.*(c.flag) = false;
        EXPECT_NEAR(camera->eye.x - before.x, c.dx, 1e-4f) << c.name;
        EXPECT_NEAR(camera->eye.z - before.z, c.dz, 1e-4f) << c.name;
        // The view keeps facing -z.
        EXPECT_NEAR(camera->lookAt.z - camera->eye.z, -1.0f, 1e-3f) << c.name;
    }
}

TEST_F(CameraTest, WallsStopTheMoveAndTheVisitorSlidesAlongThem)
{
    // Turned 45 degrees toward -x, walking or strafing diagonally into a wall beside the eye:
    // the part of the step that would enter the wall goes, the part along it stays.
    struct Case {
        const char* name;
        float wallX0, wallX1, wallZ0, wallZ1;
        bool strafe;
        bool keepsX;  // else keeps z
    };
    // Each wall is a thin strip beside the eye, running along x or along z. keepsX says which part
    // of the diagonal step must survive; the other part must stay exactly 0.
    constexpr Case kCases[] = {
        {"walking into a wall along x ahead", -5.0f, 5.0f, -0.09f, -0.02f, false, true},
        {"walking into a wall along z to the left", -0.09f, -0.02f, -5.0f, 5.0f, false, false},
        {"strafing into a wall along x", -5.0f, 5.0f, 0.11f, 0.18f, true, true},
        {"strafing into a wall along z", -0.19f, -0.02f, -5.0f, 5.0f, true, false},
    };
    for (const Case& c : kCases) {
        camera->Reset();
        frame(1.0 / 30.0);
        // Clearing every cell removes the previous case's wall.
        std::fill(camera->walkmap.cells.begin(), camera->walkmap.cells.end(), uint8_t(0));
        // Placing lookAt one unit away at -0.7071 in both x and z turns the heading 45° toward -x.
        camera->lookAt = {camera->eye.x - 0.7071f, camera->eye.y, camera->eye.z - 0.7071f};
        wallAt(c.wallX0, c.wallX1, c.wallZ0, c.wallZ1);
        const Vec3 before = camera->eye;
        // Strafing, facing -x -z, goes toward -x +z.
        if (c.strafe)
            camera->Strafe(0.2f);
        else
            camera->MoveForward(0.04f);
        const float dx = camera->eye.x - before.x;
        const float dz = camera->eye.z - before.z;
        if (c.keepsX) {
            EXPECT_GT(std::fabs(dx), 0.05f) << c.name;
            EXPECT_FLOAT_EQ(dz, 0.0f) << c.name;
        } else {
            EXPECT_FLOAT_EQ(dx, 0.0f) << c.name;
            EXPECT_GT(std::fabs(dz), 0.05f) << c.name;
        }
        // The eye must not end inside a wall cell.
        EXPECT_FALSE(camera->walkmap.IsWall(camera->eye.x, camera->eye.z)) << c.name;
    }
}

TEST_F(CameraTest, TheEyeStaysWithinTheBounds)
{
    // The eye starts 0.05 inside the 49 bound in x and -z, and twenty steps diagonally outward try
    // to carry it past the bound.
    camera->eye = {48.95f, 2.0f, -48.95f};
    camera->lookAt = {49.95f, 2.0f, -49.95f};
    for (int i = 0; i < 20; ++i)
        camera->MoveForward(0.04f);
    EXPECT_LE(camera->eye.x, 49.0f);
    EXPECT_GE(camera->eye.z, -49.0f);
}

TEST_F(CameraTest, TheEyeStandsTwoAboveTheWalkMapsFloor)
{
    // A single cell value of 40 under the origin gives a ground height of 2.0 once Normalize reads
    // it, and the eye stands 2 above that, at 4.0.
    camera->walkmap.cells[size_t(CWalkmap::Index(0.0f, 0.0f))] = 40;
    camera->Normalize();
    EXPECT_FLOAT_EQ(camera->groundHeight, 2.0f);
    EXPECT_FLOAT_EQ(camera->eye.y, 4.0f);
    // The head bob lowers the eye by at most 0.1.
    camera->HeadBob();
    EXPECT_LE(camera->eye.y, 4.0f);
    EXPECT_GE(camera->eye.y, 3.9f);
}

TEST_F(CameraTest, CursorHeightPitchesAndItsSidewaysTravelTurns)
{
    frame(1.0 / 30.0);
    // Cursor y 100 is above the centre of 384, so the view tilts up. The cursor is put back to the
    // centre before the turn is tested.
    input.cursorY = 100;  // above the centre: looking up
    frame(1.0 / 30.0);
    EXPECT_GT(camera->lookAt.y, camera->eye.y);
    input.cursorY = 384;
    // Half a screen width to the right turns the heading round by half a circle, over frames.
    input.cursorX = 1024;
    // Two hundred frames give the turn time to finish, and the heading ends facing +z to within
    // 0.01.
    for (int i = 0; i < 200; ++i)
        frame(1.0 / 30.0);
    EXPECT_NEAR(camera->lookAt.z - camera->eye.z, 1.0f, 1e-2f);
}

TEST(GalleryWindow, TheCursorWrapsSidewaysAndStaysInTheMiddleHalf)
{
    struct Case {
        int x, y, wx, wy;
    };
    // x wraps across the screen: the last column, 1023, comes back to 2, columns 0 and 1 go to
    // 1022, and 1022 stays. y is held in the middle half of 768, 192..576, so 10 becomes 192 and
    // 700 becomes 576.
    constexpr Case kCases[] = {
        {1023, 300, 2, 300}, {0, 300, 1022, 300}, {1, 300, 1022, 300},   {1022, 300, 1022, 300},
        {500, 10, 500, 192}, {500, 700, 500, 576}, {500, 192, 500, 192}, {500, 576, 500, 576},
    };
    for (const Case& c : kCases) {
        const CursorPlace p = WrapCursor(c.x, c.y, 1024, 768);
        EXPECT_EQ(p.x, c.wx) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.wy) << c.x << "," << c.y;
    }
}

// ---- Meshes -----------------------------------------------------------------------------------

MeshData squareFrame()
{
    // A 2 x 2 square from y = 1 to 3 facing +z, texture coordinates 0 .. 1.
    return meshdata::box(2.0f, 2.0f, 0.0f);
}

TEST(Mesh, LandscapePictureMakesTheFrameLowerFromItsBottomEdge)
{
    CD3DMesh mesh;
    MeshData data = squareFrame();
    // The helper's box runs from y = -1 to 1; moved up 2, its bottom is at 1.
    for (auto& v : data.vertices)
        v.y += 2.0f;  // from 1 to 3
    mesh.SetSysMesh(data);
    // The aspect is height over width: 600 / 800 = 0.75 makes the 2-wide frame 1.5 high with its
    // bottom kept at 1, so its top is 2.5. The 5.0 height limit is not reached.
    mesh.FitToAspect(600.0f / 800.0f, 5.0f);
    // Scaling v by 0.75 about its middle crops the texture to 0.125..0.875, as the checks below
    // show.
    mesh.ScaleTexCoords(1.0f, 0.75f);
    float lo[3];
    float hi[3];
    mesh.BoundingBox(lo, hi);
    EXPECT_FLOAT_EQ(lo[1], 1.0f);
    EXPECT_FLOAT_EQ(hi[1], 2.5f);
    float vMin = 1e9f;
    float vMax = -1e9f;
    for (const auto& v : mesh.sysMesh().vertices) {
        vMin = std::min(vMin, v.v);
        vMax = std::max(vMax, v.v);
    }
    EXPECT_FLOAT_EQ(vMin, 0.125f);
    EXPECT_FLOAT_EQ(vMax, 0.875f);
}

TEST(Mesh, ATallPictureIsScaledDownToTheMaximumHeightAboutItsBottomAndCentre)
{
    struct Case {
        const char* name;
        float width;
        float depth;
        int scaledAxis;  // 0 x, 2 z
    };
    constexpr Case kCases[] = {{"on a wall along x", 4.0f, 0.1f, 0}, {"on a wall along z", 0.1f, 4.0f, 2}};
    for (const Case& c : kCases) {
        CD3DMesh mesh;
        // meshdata::box gives a box 4 high centred on 0; shifted, it stands from y = 1 to 5 around
        // x = 3, z = -2.
        MeshData data = meshdata::box(c.width, 4.0f, c.depth);
        for (auto& v : data.vertices) {
            v.x += 3.0f;
            v.y += 3.0f;  // from 1 to 5
            v.z -= 2.0f;
        }
        mesh.SetSysMesh(data);
        // An aspect of 2 on a 4-wide frame asks for 8 high. Held to 5, the height and the wide
        // axis are both scaled by 5/8, so the wide axis becomes 2.5 about its centre and the thin
        // axis keeps its 0.1.
        mesh.FitToAspect(2.0f, 5.0f);  // 8 high before the limit
        float lo[3];
        float hi[3];
        mesh.BoundingBox(lo, hi);
        EXPECT_FLOAT_EQ(lo[1], 1.0f) << c.name;
        EXPECT_FLOAT_EQ(hi[1] - lo[1], 5.0f) << c.name;
        const float centre = c.scaledAxis == 0 ? 3.0f : -2.0f;
        EXPECT_NEAR((lo[c.scaledAxis] + hi[c.scaledAxis]) / 2.0f, centre, 1e-5f) << c.name;
        const float across = hi[c.scaledAxis] - lo[c.scaledAxis];
        EXPECT_NEAR(across, 4.0f * 5.0f / 8.0f, 1e-5f) << c.name;
        const int other = c.scaledAxis == 0 ? 2 : 0;
        EXPECT_NEAR(hi[other] - lo[other], 0.1f, 1e-5f) << c.name << ": the thin axis stays";
    }
}

TEST(Mesh, VideoTexturesAndTheirCoordinates)
{
    int tw = 0;
    int th = 0;
    // When powers of two are asked for, each side rounds up to the next power of two (320 → 512,
    // 240 → 256), and 1 × 1 gives 2 × 2. Otherwise the size is used as it is.
    CTextureRenderer::TextureSize(320, 240, true, tw, th);
    EXPECT_EQ(tw, 512);
    EXPECT_EQ(th, 256);
    CTextureRenderer::TextureSize(1, 1, true, tw, th);
    EXPECT_EQ(tw, 2);
    EXPECT_EQ(th, 2);
    CTextureRenderer::TextureSize(320, 240, false, tw, th);
    EXPECT_EQ(tw, 320);
    EXPECT_EQ(th, 240);

    CD3DMesh mesh;
    mesh.SetSysMesh(squareFrame());
    // 320/512 = 0.625 and 240/256 = 0.9375 are the parts of the texture the video fills. u then
    // runs 0..0.625, and v is turned over, running from 0.9375 - 1 = -0.0625 down to -1.
    mesh.ScaleTexCoordsPow2(320.0f / 512.0f, 240.0f / 256.0f);
    for (const auto& v : mesh.sysMesh().vertices) {
        EXPECT_TRUE(v.u == 0.0f || v.u == 0.625f);
        // Rows turned over: v 0 maps to sy - 1, v 1 to -1.
        EXPECT_TRUE(std::fabs(v.v - (0.9375f - 1.0f)) < 1e-6f || std::fabs(v.v + 1.0f) < 1e-6f) << v.v;
    }
}

TEST(Mesh, XFilesLoadInTheirOwnCoordinatesAndWinding)
{
    const std::string folder = testsupport::makeTempFolder("xfile") + "/";
    // facingQuad() is a 2 × 2 quad from x = -1 to 1 and y = 1 to 3 at z = -4, as the checks below
    // read back.
    testsupport::writeFile(folder + "quad.x", gallerytest::quadMeshText({gallerytest::facingQuad()}, "pic.bmp"));
    MeshData mesh;
    std::string error;
    ASSERT_TRUE(meshdata::loadXFile(folder + "quad.x", mesh, error)) << error;
    ASSERT_EQ(mesh.indices.size(), 6u);
    ASSERT_EQ(mesh.materials.size(), 1u);
    EXPECT_EQ(mesh.materials[0].textureFile, "pic.bmp");
    ASSERT_EQ(mesh.ranges.size(), 1u);
    EXPECT_EQ(mesh.ranges[0].faceCount, 2);
    bool sawTopLeft = false;
    for (const auto& v : mesh.vertices) {
        EXPECT_FLOAT_EQ(v.z, -4.0f);
        // The vertex at x = 1, y = 3 carries texture corner (0, 0), and the one at x = -1, y = 1
        // carries (1, 1).
        if (v.x == 1.0f && v.y == 3.0f) {
            sawTopLeft = true;
            EXPECT_FLOAT_EQ(v.u, 0.0f);
            EXPECT_FLOAT_EQ(v.v, 0.0f);
        }
        if (v.x == -1.0f && v.y == 1.0f) {
            EXPECT_FLOAT_EQ(v.u, 1.0f);
            EXPECT_FLOAT_EQ(v.v, 1.0f);
        }
    }
    EXPECT_TRUE(sawTopLeft);
    // Both triangles stay clockwise as seen from +z, where they face.
    for (size_t t = 0; t < 2; ++t) {
        const auto& a = mesh.vertices[mesh.indices[t * 3]];
        const auto& b = mesh.vertices[mesh.indices[t * 3 + 1]];
        const auto& c = mesh.vertices[mesh.indices[t * 3 + 2]];
        // The z of the cross product of edges a→b and a→c. Its sign gives the triangle's winding,
        // and both triangles must have the same sign.
        const float z = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        EXPECT_GT(z, 0.0f) << "triangle " << t;
    }
    EXPECT_FALSE(meshdata::loadXFile(folder + "missing.x", mesh, error));
    // A mesh cut off partway must fail rather than load whatever was read.
    testsupport::writeFile(folder + "broken.x", "xof 0303txt 0032\nMesh { 3; 0;0;");
    EXPECT_FALSE(meshdata::loadXFile(folder + "broken.x", mesh, error));
}

TEST(Mesh, ShippedSceneNamesMeshesThatLoad)
{
    const std::string model = testsupport::systemDataFolder() + "/Model/";
    // Reads the scene, meshes and walk map shipped in the system data folder, so a change to any
    // of them must keep the counts and walk-map points below.
    const auto commands = scenefile::read(model + "scene.txt");
    int frames = 0;
    int meshes = 0;
    for (const SceneCommand& c : commands) {
        if (c.kind != Kind::Mesh)
            continue;
        ++meshes;
        const auto path = scenefile::modelFilePath(model, c.file);
        ASSERT_TRUE(path) << c.file;
        MeshData mesh;
        std::string error;
        ASSERT_TRUE(meshdata::loadXFile(*path, mesh, error)) << c.file << ": " << error;
        for (const MeshMaterial& m : mesh.materials)
            EXPECT_TRUE(std::filesystem::exists(model + m.textureFile)) << c.file << " needs " << m.textureFile;
        // rfind at position 0 tests for the prefix only.
        frames += c.name.rfind("frame", 0) == 0;
    }
    // 75 meshes in all, 68 of them with names starting with frame.
    EXPECT_EQ(meshes, 1 + 5 + 68 + 1);
    EXPECT_EQ(frames, 68);
    // The visitor starts on open floor.
    CWalkmap map;
    ASSERT_TRUE(map.Load(model + "walkmap.bmp"));
    // The walk map is checked at the origin, where the visitor starts, and at points that must be
    // walls or open floor.
    EXPECT_FALSE(map.IsWall(0.0f, 0.0f));
    EXPECT_TRUE(map.IsWall(0.0f, -7.0f)) << "the pool";
    EXPECT_TRUE(map.IsWall(30.0f, 30.0f)) << "outside the rooms";
    EXPECT_FALSE(map.IsWall(0.0f, -30.0f)) << "the south wing";
}

// ---- Selection and start-up -------------------------------------------------------------------

class SelectionTest : public dbtests::DbTest {
protected:
    // Items get consecutive guids starting at firstGuid and the given rank, and are added to the
    // global main database.
    void addItems(int count, int rank, uint32_t firstGuid)
    {
        for (int i = 0; i < count; ++i)
            g_mainDB->Add(dbtests::picture(firstGuid + uint32_t(i), "Topic", rank));
    }

    int countOfRank(const CAssetBucketDB& list, int rank) const
    {
        int n = 0;
        for (int i = 0; i < list.GetCount(); ++i)
            n += list.GetAt(i)->rank == rank;
        return n;
    }

    bool allDistinct(const CAssetBucketDB& list) const
    {
        // FindByGuid gives the first place a guid is found, so any repeated guid makes it differ
        // from i.
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.FindByGuid(list.GetAt(i)->guid) != i)
                return false;
        return true;
    }
};

TEST_F(SelectionTest, TakesLowerRanksUntilAtLeast160)
{
    struct Case {
        const char* name;
        int blueRibbon;
        int threeStars;
        int twoStars;
        int expected;
    };
    // Ranks are taken from blue ribbon downward, a whole rank at a time, until the count reaches
    // 160. 50 blue ribbons plus all 200 three stars give 250; 200 blue ribbons, or exactly 160,
    // stop there; a small collection takes 3 + 4 + 5 = 12. The old five stars and throw-away items
    // are never taken.
    constexpr Case kCases[] = {
        {"50 blue ribbons and 200 three stars", 50, 200, 10, 250},
        {"200 blue ribbons only", 200, 50, 0, 200},
        {"exactly 160 stops there", 160, 20, 0, 160},
        {"a small collection takes every rank", 3, 4, 5, 12},
    };
    for (const Case& c : kCases) {
        g_mainDB->Clear();
        addItems(c.blueRibbon, kRankBlueRibbon, 1000);
        addItems(c.threeStars, kRankThreeStars, 2000);
        addItems(c.twoStars, kRankTwoStars, 3000);
        addItems(7, kRankOldFiveStars, 4000);
        addItems(9, kRankThrowAway, 5000);
        // Fixed draws keep the order the same on each run; the counts checked here do not depend
        // on it.
        testsupport::random().values = {5, 17, 3, 99, 1234, 8, 42};
        CAssetBucketDB exhibition;
        SelectFromCollection(*g_mainDB, exhibition);
        EXPECT_EQ(exhibition.GetCount(), c.expected) << c.name;
        EXPECT_TRUE(allDistinct(exhibition)) << c.name;
        EXPECT_EQ(countOfRank(exhibition, kRankOldFiveStars) + countOfRank(exhibition, kRankThrowAway), 0) << c.name;
        EXPECT_EQ(countOfRank(exhibition, kRankBlueRibbon), c.blueRibbon) << c.name;
        for (int i = 0; i < exhibition.GetCount(); ++i)
            EXPECT_EQ(exhibition.GetDbIndex(i), -1) << c.name;
    }
}

TEST_F(SelectionTest, TwoItemsKeepDatabaseOrderFromTheLast)
{
    // The two items are collected from the last, guid 2 before guid 1, and the exhibition keeps
    // that order.
    addItems(2, kRankUnranked, 1);
    CAssetBucketDB exhibition;
    SelectFromCollection(*g_mainDB, exhibition);
    ASSERT_EQ(exhibition.GetCount(), 2);
    EXPECT_EQ(exhibition.GetAt(0)->guid, dbtests::guidOf(2));
    EXPECT_EQ(exhibition.GetAt(1)->guid, dbtests::guidOf(1));
}

TEST_F(SelectionTest, OrderFollowsTheRandomSourceAndNeverDrawsTheLastDirectly)
{
    addItems(4, kRankBlueRibbon, 1);  // collected from the last: guids 4, 3, 2, 1
    // Draws modulo 3: 2 takes position 2 (guid 2); 2 again finds the next free, 3 (guid 1);
    // 0 takes guid 4; 5 % 3 = 2 is taken, as are 3, so it wraps to 1 (guid 3).
    testsupport::random().values = {2, 2, 0, 5};
    CAssetBucketDB exhibition;
    SelectFromCollection(*g_mainDB, exhibition);
    ASSERT_EQ(exhibition.GetCount(), 4);
    const uint32_t expected[] = {2, 1, 4, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(exhibition.GetAt(i)->guid, dbtests::guidOf(expected[i])) << i;
}

TEST(StartUp, TheShowPathIsTheFirstArgumentAsItStands)
{
    // The path is returned unchanged, spaces included; a missing or empty argument gives empty
    // text.
    const char* withPath[] = {"gallery", "/home/me/KVT/_Slideshow/Trip 1.qvr"};
    EXPECT_EQ(ShowPathFromArguments(2, withPath), "/home/me/KVT/_Slideshow/Trip 1.qvr");
    const char* none[] = {"gallery"};
    EXPECT_EQ(ShowPathFromArguments(1, none), "");
    const char* empty[] = {"gallery", ""};
    EXPECT_EQ(ShowPathFromArguments(2, empty), "");
}

class StartUpTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = testsupport::makeTempFolder("startup") + "/KVT";
        // The root goes into the product settings, where start-up reads the collection's location.
        platform::SettingsStore(platform::SettingsStore::Scope::Product)
            .writeString(constants::kRegAssetRootFolder, root);
        // Replacing the driver query lets each test pick the GL version. GLSL is always 3.30 here,
        // which passes the gate.
        app.driverVersions = [this](uint32_t& gl, uint32_t& glsl) {
            gl = glVersion;
            glsl = glgate::ParseVersion("3.30");
            return true;
        };
        // Replacing the gallery run records the number of runs and the sizes of the exhibition and
        // collection handed over, -1 for none.
        app.runGallery = [this](const CGalleryApp::Launch& launch) {
            ++runs;
            shown = launch.exhibition ? launch.exhibition->GetCount() : -1;
            collectionShown = launch.collection ? launch.collection->GetCount() : -1;
            return 0;
        };
    }

    // A collection database of pictures of the given ranks, written as the main program would.
    void writeCollection(const std::vector<int>& ranks)
    {
        CDirTree tree(platform::ProgramKind::Main);
        // The global dir tree is set only for the save and cleared after it.
        g_dirTree = &tree;
        CMainAssetDB db;
        for (size_t i = 0; i < ranks.size(); ++i) {
            const std::string path = root + "/Topic/p" + std::to_string(i) + ".bmp";
            dbtests::writePicture(path, 40, 30, 0x00336699);
            db.Add(dbtests::picture(uint32_t(100 + i), "Topic", ranks[i], 0, 0, path));
        }
        ASSERT_TRUE(db.Save());
        // With saveListOnExit false, the tree's destructor writes no folder list.
        tree.saveListOnExit = false;
        g_dirTree = nullptr;
        // The log and the folder list are removed, so the checks see only what InitInstance
        // writes.
        std::filesystem::remove(root + "/_Data/VexaLog.txt");
        std::filesystem::remove(root + "/_Data/Unproc.txt");
    }

    std::string logText() const { return testsupport::readFileText(root + "/_Data/VexaLog.txt"); }
    bool listWritten() const { return std::filesystem::exists(root + "/_Data/Unproc.txt"); }

    std::string root;
    CGalleryApp app;
    uint32_t glVersion = glgate::ParseVersion("4.5");
    int runs = 0;
    int shown = 0;
    int collectionShown = 0;
};

TEST_F(StartUpTest, AnOldDriverEndsAtTheGateWithoutTeardown)
{
    writeCollection({kRankBlueRibbon, kRankBlueRibbon});
    // 3.2 is below the 3.3 the gate needs.
    glVersion = glgate::ParseVersion("3.2");
    // The Yes answer to the driver message leads to one page being opened through the shell.
    testsupport::messageBoxes().answers = {platform::Answer::Yes};
    EXPECT_FALSE(app.InitInstance(""));
    EXPECT_EQ(app.ending, CGalleryApp::Ending::GraphicsTooOld);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_NE(testsupport::messageBoxes().texts[0].find("needs OpenGL 3.3 or later"), std::string::npos);
    ASSERT_EQ(testsupport::shell().opened.size(), 1u);
    EXPECT_EQ(testsupport::shell().opened[0], "https://quorvane.example/GraphicsDrivers");
    // The log holds only the start line, with no exit line, and the globals are null because
    // nothing past the gate was set up.
    EXPECT_EQ(logText(), "App Started.\n");
    EXPECT_FALSE(listWritten());
    EXPECT_EQ(g_dirTree, nullptr);
    EXPECT_EQ(g_mainDB, nullptr);
}

TEST_F(StartUpTest, ASmallCollectionAsksForAShowAndCancelEndsAtOnce)
{
    // One blue-ribbon item and no show path lead to the show picker. With no result queued, the
    // picker returns as cancelled.
    writeCollection({kRankBlueRibbon});
    EXPECT_FALSE(app.InitInstance(""));
    EXPECT_EQ(app.ending, CGalleryApp::Ending::NoShowChosen);
    ASSERT_EQ(testsupport::filePicker().requests.size(), 1u);
    const auto& request = testsupport::filePicker().requests[0];
    EXPECT_EQ(request.filter, "Select Slideshow to Load... (*.qvr)|*.qvr|All Files (*.*)|*.*||");
    EXPECT_EQ(request.startFolder, root + "/_Slideshow");
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(logText(), "App Started.\n");
    EXPECT_FALSE(listWritten());
}

TEST_F(StartUpTest, AChosenShowThatCannotBeReadSaysSo)
{
    writeCollection({});
    const std::string bad = root + "/_Slideshow/bad.qvr";
    testsupport::writeFile(bad, "not a show");
    // The queued picker result chooses bad, whose content is not a show.
    testsupport::filePicker().results.push_back({true, {bad}, root + "/_Slideshow"});
    EXPECT_FALSE(app.InitInstance(""));
    EXPECT_EQ(app.ending, CGalleryApp::Ending::NothingToHang);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_EQ(testsupport::messageBoxes().texts[0], "The slide show could not be read:\n" + bad);
}

TEST_F(StartUpTest, WhenTheSelectionTakesNothingTheFramesHangCollectionItems)
{
    // Ranks the selection leaves out: the exhibition stays empty and the gallery runs with the
    // collection, whose items the frames take at random.
    writeCollection({kRankThrowAway, kRankOldFiveStars, kRankThrowAway});
    EXPECT_FALSE(app.InitInstance(""));
    EXPECT_EQ(app.ending, CGalleryApp::Ending::Ran);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(collectionShown, 3);
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

TEST_F(StartUpTest, AFreshAccountGetsTheFoldersTheGalleryWritesAndOpensShowsFrom)
{
    struct Case {
        const char* name;
        bool setUpBefore;  // the main program made the root's folders already
    };
    constexpr Case kCases[] = {{"a fresh account", false}, {"a collection the main program set up", true}};
    for (const Case& c : kCases) {
        // Each case starts from an empty root; the second case first makes only _Data.
        std::filesystem::remove_all(root);
        if (c.setUpBefore)
            std::filesystem::create_directories(root + "/_Data");
        testsupport::filePicker().requests.clear();
        CGalleryApp gallery;
        // A fresh CGalleryApp is used in each case, given the same hooks, so nothing carries over
        // between cases.
        gallery.driverVersions = app.driverVersions;
        gallery.runGallery = app.runGallery;
        EXPECT_FALSE(gallery.InitInstance("")) << c.name;
        EXPECT_EQ(gallery.ending, CGalleryApp::Ending::NoShowChosen) << c.name;
        EXPECT_EQ(logText(), "App Started.\n") << c.name;

        // The dialog opens in the show folder with nothing typed into its name box.
        ASSERT_EQ(testsupport::filePicker().requests.size(), 1u) << c.name;
        // The dialog is built from the recorded request to check where a real one would open.
        const auto dialog = platform::makeFileDialog(nullptr, testsupport::filePicker().requests[0]);
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), root + "/_Slideshow") << c.name;
        const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text().toStdString(), "") << c.name;

        // The data folder made on a fresh root would hide the main program's first start from
        // it, so the samples that start copies are there already; a set-up collection gets none.
        EXPECT_EQ(platform::pathExists(root + "/_New/sample01.jpg"), !c.setUpBefore) << c.name;
        EXPECT_EQ(platform::pathExists(root + "/_New/sample10.jpg"), !c.setUpBefore) << c.name;
        // A main program constructed afterwards sees no first run, in either case.
        CDirTree mainProgram(platform::ProgramKind::Main);
        EXPECT_FALSE(mainProgram.firstRun) << c.name;
        // Stops this tree from writing its list when it is destroyed.
        mainProgram.saveListOnExit = false;
    }
}

TEST_F(StartUpTest, TheCollectionsBestAreShownAndTheRunEndsNormally)
{
    // The throw-away item is left out, so the exhibition holds three items.
    writeCollection({kRankBlueRibbon, kRankThreeStars, kRankThrowAway, kRankUnranked});
    // The show path given does not exist. The run goes ahead with the selection from the
    // collection and shows no message.
    EXPECT_FALSE(app.InitInstance("/nowhere/missing.qvr"));
    EXPECT_EQ(app.ending, CGalleryApp::Ending::Ran);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(logText(), "App Started.\nApp Exited.\n");
    // The folders to search are the main program's: a list this run did not change is not
    // written, also where there was none (a main program may write its own meanwhile).
    EXPECT_FALSE(listWritten());
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
    // The global exhibition is cleared by the end of the run.
    EXPECT_EQ(g_exhibition, nullptr);
}

TEST_F(StartUpTest, AShowOnTheCommandLineIsExhibited)
{
    writeCollection({kRankBlueRibbon, kRankBlueRibbon, kRankBlueRibbon});
    // A packaged show of two pictures, written as the USE screen writes one.
    const std::string show = root + "/_Slideshow/two.qvr";
    {
        CDirTree tree(platform::ProgramKind::Main);
        g_dirTree = &tree;
        CAssetBucketDB list;
        for (int i = 0; i < 2; ++i) {
            const std::string path = root + "/Show/s" + std::to_string(i) + ".bmp";
            dbtests::writePicture(path, 30, 20, 0x00AA3300);
            list.Add(dbtests::picture(uint32_t(900 + i), "Show", kRankThreeStars, 0, 0, path), -1, nullptr);
        }
        // The two-picture list is saved as a show package at show's path, inside the _Slideshow
        // folder.
        ASSERT_TRUE(list.SavePackage(512, 512, show));
        tree.saveListOnExit = false;
        g_dirTree = nullptr;
    }
    // The command-line show replaces the selection: two items are shown, although the collection
    // holds three blue ribbons.
    EXPECT_FALSE(app.InitInstance(show));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shown, 2);
}

}  // namespace
