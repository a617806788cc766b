// The collection's files on a disk that is full: every save that does not fit fails, is told, and
// leaves the file it would have replaced byte for byte. Each file kind is one child process that
// goes through the overshoots on a small file system of its own (testsupport::onSmallDisk).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>

#include "collection/CAssetBucketDB.h"
#include "collection/MainDbFile.h"
#include "collection/Rank.h"
#include "DbFixtures.h"
#include "Fakes.h"
#include "platform/ByteStream.h"
#include "platform/FileOps.h"
#include "SmallDisk.h"

namespace {

using testsupport::SmallDisk;

constexpr uint64_t kPage = SmallDisk::kPage;

// What the program writes to standard error while it lives (the log may lie on the full disk).
class StderrCapture {
public:
    explicit StderrCapture(const std::string& file) : m_file(file)
    {
        ::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture()
    {
        ::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    std::string text() const
    {
        ::fflush(stderr);
        return testsupport::readFileText(m_file);
    }

private:
    std::string m_file;
    int m_saved = -1;
};

std::string row(int64_t overshoot, bool kept, bool told, const std::string& detail)
{
    return std::to_string(overshoot) + (kept ? " kept" : " LOST") + (told ? " told " : " SILENT ") + detail;
}

class FullDiskTest : public dbtests::DbTest {
protected:
    FullDiskTest() : DbTest("fulldisk") {}

    // Runs body on a small disk over folder and checks its rows: every overshoot kept and told,
    // every save that fits saved. Returns the rows for the table.
    void expectKeptAndTold(const std::string& what, const std::string& folder, uint64_t size, size_t expectedRows,
                           const std::function<void(SmallDisk&, std::vector<std::string>&)>& body)
    {
        std::string skipped;
        const std::vector<std::string> lines = testsupport::onSmallDisk(folder, size, body, &skipped);
        ASSERT_FALSE(lines.empty()) << skipped;
        size_t rows = 0;
        size_t kept = 0;
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (std::getenv("QUORVANE_FULL_DISK_TABLE"))
                std::cout << "[ " << what << " ] " << line << "\n";
            if (line.rfind("fit ", 0) == 0) {
                EXPECT_EQ(line, "fit saved") << what;
                continue;
            }
            ++rows;
            const bool ok = line.find(" kept told ") != std::string::npos;
            kept += ok;
            EXPECT_TRUE(ok) << what << ": " << line;
        }
        EXPECT_EQ(rows, expectedRows) << what;
        std::cout << "[ " << what << " ] " << lines.front().substr(1) << ": " << kept << " of " << rows
                  << " saves past the free room kept the old file and said why\n";
    }

    // Overshoots as the icon file can make them: its records are 28,800 bytes, a multiple of 128.
    static std::vector<uint64_t> iconOvershoots()
    {
        std::set<uint64_t> values;
        for (uint64_t d : testsupport::overshoots())
            values.insert((d + 127) / 128 * 128);
        return {values.begin(), values.end()};
    }

    // The bytes Save would write for the database.
    static uint64_t databaseBytes(const CMainAssetDB& db)
    {
        platform::MemorySink sink;
        platform::ByteWriter out(sink);
        out.i32(assetdb::kMainDbVersion);
        out.i32(db.GetCount());
        for (int i = 0; i < db.GetCount(); ++i)
            db.GetAt(i)->Save(out);
        return sink.bytes().size();
    }
};

}  // namespace

// The collection database: the save fails, the user is told once what could not be saved and
// why, and "maindb.kvd" keeps every record it held.
TEST_F(FullDiskTest, TheDatabase)
{
    for (uint32_t n = 1; n <= 60; ++n) {
        auto item = dbtests::picture(n, "Trip", 3, 1073304000 + n, 0x336699, root + "/Trip/ThreeStars/p" + std::to_string(n) + ".jpg");
        item->caption = "caption " + std::to_string(n);
        g_mainDB->Add(std::move(item));
    }
    constexpr uint64_t kRoom = 8 * kPage;
    const std::string path = dataFile("maindb.kvd");
    expectKeptAndTold("maindb.kvd", tree->dataFolder, 1 << 20, testsupport::overshoots().size(),
                      [&](SmallDisk& disk, std::vector<std::string>& out) {
                          CAssetBase& last = *g_mainDB->GetAt(g_mainDB->GetCount() - 1);
                          const std::string oldCaption = last.caption;
                          const auto sizeTo = [&](uint64_t bytes) {
                              last.caption = oldCaption;
                              last.caption.append(bytes - databaseBytes(*g_mainDB), 'c');
                          };
                          std::vector<int64_t> cases = {0};
                          for (uint64_t d : testsupport::overshoots())
                              cases.push_back(int64_t(d));
                          for (const int64_t d : cases) {
                              disk.freeRoom();
                              last.caption = oldCaption;
                              if (!g_mainDB->Save()) {
                                  out.push_back("the old file cannot be saved");
                                  return;
                              }
                              const std::string old = testsupport::readFileText(path);
                              sizeTo(uint64_t(int64_t(kRoom) + d));
                              testsupport::messageBoxes().texts.clear();
                              if (!disk.leaveRoom(kRoom)) {
                                  out.push_back("no room to leave");
                                  return;
                              }
                              if (d == 0) {
                                  const bool saved = g_mainDB->Save();
                                  disk.freeRoom();
                                  out.push_back(std::string("fit ") + (saved && platform::fileSize(path) == int64_t(kRoom) ? "saved" : "FAILED"));
                                  continue;
                              }
                              CMainAssetDB::PurgeAndSave();
                              disk.freeRoom();
                              const auto& texts = testsupport::messageBoxes().texts;
                              const bool told = texts.size() == 1 && texts[0].find(disk.fullMessage()) != std::string::npos &&
                                                g_mainDB->HasUnsavedChanges();
                              out.push_back(row(d, testsupport::readFileText(path) == old, told,
                                                texts.empty() ? "nothing shown" : texts[0].substr(0, texts[0].find('\n'))));
                          }
                      });
}

// The thumbnail file, written in place: new thumbnails that do not fit leave it as long as it
// was, the old thumbnails untouched, and the reason goes to the log and standard error. (About
// five seconds under the sanitizers: a megabyte of thumbnails is written for each of forty
// overshoots.)
TEST_F(FullDiskTest, TheIconFile)
{
    const std::string path = dataFile("icondb.kvi");
    const std::string errors = folder + "/stderr.txt";
    constexpr int kOld = 32;  // 32 records end on a page boundary
    const std::vector<uint64_t> cases = iconOvershoots();
    expectKeptAndTold("icondb.kvi", tree->dataFolder, 3 << 20, cases.size() + 1, [&](SmallDisk& disk, std::vector<std::string>& out) {
        const auto database = [&](int records) {
            auto db = std::make_unique<CMainAssetDB>();
            for (int i = 0; i < records; ++i) {
                db->Add(dbtests::picture(uint32_t(i + 1), "Trip", 3));
                *db->GetIcon(i) = dbtests::flatIcon(uint16_t(0x1234 + i));
            }
            return db;
        };
        CMainAssetDB* const fixtureDb = g_mainDB;
        auto old = database(kOld);
        g_mainDB = old.get();
        const bool written = old->WriteIcons();
        g_mainDB = fixtureDb;
        if (!written || platform::fileSize(path) != kOld * IconDbFile::kRecordBytes) {
            out.push_back("the old file cannot be written");
            return;
        }
        const std::string oldBytes = testsupport::readFileText(path);
        std::vector<int64_t> all = {0};
        all.insert(all.end(), cases.begin(), cases.end());
        for (const int64_t d : all) {
            // k new records need k x 28800 bytes; the room is a whole number of pages short of
            // that by d.
            int64_t k = (d / 128) % 32;
            if (k == 0)
                k = 32;
            const int64_t room = k * IconDbFile::kRecordBytes - d;
            disk.freeRoom();
            // Made while there is no file to read the thumbnails from: they are the ones set.
            platform::removeFile(path);
            auto grown = database(kOld + int(k));
            testsupport::writeFile(path, oldBytes);
            if (room < 0 || !disk.leaveRoom(uint64_t(room))) {
                out.push_back("no room to leave for " + std::to_string(d));
                return;
            }
            bool ok = false;
            std::string said;
            {
                StderrCapture capture(errors);
                ok = grown->WriteIcons();
                said = capture.text();
            }
            disk.freeRoom();
            if (d == 0) {
                out.push_back(std::string("fit ") + (ok && platform::fileSize(path) == (kOld + k) * IconDbFile::kRecordBytes ? "saved" : "FAILED"));
                continue;
            }
            const bool told = !ok && said.find("Thumbnails not saved") != std::string::npos &&
                              said.find(disk.fullMessage()) != std::string::npos;
            out.push_back(row(d, testsupport::readFileText(path) == oldBytes, told, ok ? "reported saved" : said.substr(0, said.find('\n'))));
        }
        // The purge's new thumbnail file never takes the old one's place when it was not written whole.
        disk.freeRoom();
        testsupport::writeFile(path, oldBytes);
        auto purging = database(kOld);
        purging->GetAt(0)->rank = kRankThrowAway;
        purging->Save();
        if (!disk.leaveRoom(8 * kPage)) {
            out.push_back("no room to leave for the purge");
            return;
        }
        CMainAssetDB* const before = g_mainDB;
        g_mainDB = purging.release();
        const bool purged = CMainAssetDB::PurgeAndSave();
        const bool replaced = g_mainDB != before && g_mainDB->GetCount() == kOld - 1;
        delete g_mainDB;
        g_mainDB = before;
        disk.freeRoom();
        out.push_back(row(kOld * IconDbFile::kRecordBytes - 8 * int64_t(kPage) - IconDbFile::kRecordBytes,
                          testsupport::readFileText(path) == oldBytes && !platform::pathExists(dataFile("newicondb.kvi")),
                          !purged && !replaced, "purge"));
    });
}

// A packaged show saved over an older one of the same name.
TEST_F(FullDiskTest, AShowPackage)
{
    const std::string shows = root + "/_Slideshow";
    const std::string path = shows + "/Trip.qvr";
    const std::string music = folder + "/music.mp3";
    dbtests::writePicture(folder + "/p.bmp", 64, 48, 0x308050);
    CAssetBucketDB list;
    list.Add(dbtests::picture(1, "Trip", 3, 1073304000, 0x308050, folder + "/p.bmp"), -1, nullptr);
    list.SetAudioFile(music);
    constexpr uint64_t kRoom = 8 * kPage;
    expectKeptAndTold("show.qvr", shows, 1 << 20, testsupport::overshoots().size(), [&](SmallDisk& disk, std::vector<std::string>& out) {
        // The package's size with music of m bytes is m more than without.
        testsupport::writeFile(music, "");
        if (!list.SavePackage(64, 48, path)) {
            out.push_back("the old show cannot be saved");
            return;
        }
        const std::string old = testsupport::readFileText(path);
        const uint64_t base = old.size();
        std::vector<int64_t> cases = {0};
        for (uint64_t d : testsupport::overshoots())
            cases.push_back(int64_t(d));
        for (const int64_t d : cases) {
            disk.freeRoom();
            testsupport::writeFile(path, old);
            testsupport::writeFile(music, std::string(size_t(int64_t(kRoom) + d - int64_t(base)), 'm'));
            if (!disk.leaveRoom(kRoom)) {
                out.push_back("no room to leave");
                return;
            }
            const bool saved = list.SavePackage(64, 48, path);
            disk.freeRoom();
            if (d == 0) {
                out.push_back(std::string("fit ") + (saved && platform::fileSize(path) == int64_t(kRoom) ? "saved" : "FAILED"));
                continue;
            }
            out.push_back(row(d, testsupport::readFileText(path) == old, !saved, saved ? "reported saved" : "not saved"));
        }
    });
}

// The folders to search.
TEST_F(FullDiskTest, TheFoldersToSearch)
{
    const std::string path = dataFile("Unproc.txt");
    constexpr uint64_t kRoom = 4 * kPage;
    expectKeptAndTold("Unproc.txt", tree->dataFolder, 1 << 20, testsupport::overshoots().size() + 1, [&](SmallDisk& disk, std::vector<std::string>& out) {
        const std::vector<std::string> oldFolders = tree->unprocessedFolders;
        std::vector<int64_t> cases = {0};
        for (uint64_t d : testsupport::overshoots())
            cases.push_back(int64_t(d));
        for (const int64_t d : cases) {
            disk.freeRoom();
            tree->unprocessedFolders = oldFolders;
            tree->unprocessedFolders.push_back("/home/x/Camera");
            if (!tree->SaveUnprocessedList()) {
                out.push_back("the old list cannot be saved");
                return;
            }
            const std::string old = testsupport::readFileText(path);
            tree->unprocessedFolders = oldFolders;
            const uint64_t base = old.size() - std::string("/home/x/Camera,").size();
            tree->unprocessedFolders.push_back("/" + std::string(size_t(int64_t(kRoom) + d - int64_t(base) - 2), 'f'));
            if (!disk.leaveRoom(kRoom)) {
                out.push_back("no room to leave");
                return;
            }
            const platform::Status saved = tree->SaveUnprocessedList();
            disk.freeRoom();
            if (d == 0) {
                out.push_back(std::string("fit ") + (saved.ok() && platform::fileSize(path) == int64_t(kRoom) ? "saved" : "FAILED"));
                continue;
            }
            out.push_back(row(d, testsupport::readFileText(path) == old,
                              !saved.ok() && saved.error().find(disk.fullMessage()) != std::string::npos,
                              saved.ok() ? "reported saved" : saved.error()));
        }
        // The list the file holds already is no save at all: a full disk costs it nothing.
        tree->unprocessedFolders = oldFolders;
        if (!tree->SaveUnprocessedList() || !disk.leaveRoom(0)) {
            out.push_back("the list cannot be saved at all");
            return;
        }
        const std::string same = testsupport::readFileText(path);
        const platform::Status again = tree->SaveUnprocessedList();
        disk.freeRoom();
        out.push_back(row(0, testsupport::readFileText(path) == same, again.ok(), "the same list on a full disk"));
    });
}
