#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "../shows/ShowsFixtures.h"
#include "ChildRun.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetVideo.h"
#include "imaging/Constants.h"
#include "imaging/Img32.h"
#include "platform/FileOps.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "shell/CBucketDisplay.h"

namespace outputtests {

// A picture of two halves (top and bottom colour) saved in the format asked for; its top row is
// the file's top row.
inline void writeHalves(const std::string& path, int width, int height, uint32_t top, uint32_t bottom,
                        int format = Img32::kFormatJpeg)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Img32 img;
    ASSERT_TRUE(img.Create(width, height));
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < width; ++x)
            img.setPixel(x, r, r < height / 2 ? top : bottom);
    }
    ASSERT_TRUE(img.SaveAs(path, format));
    img.Free();
}

inline std::string fileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Every entry of a folder, hidden ones (a save's temporaries) included.
inline std::vector<std::string> allEntries(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string sha256(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

// Runs the action on the next modal dialog of that type once it is up (polling, so the dialog
// may open inside a handler that is running now).
template <typename Dialog>
void whenModal(std::function<void(Dialog&)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(*dialog);
        }
    });
    timer->start();
}

// A collection of the test's own (root, folders, database) with a work area, fake programs on
// PATH, and the mail transport chosen per test.
class OutputTest : public showtests::ShowsTest {
protected:
    void SetUp() override
    {
        ShowsTest::SetUp();
        root = tree->assetRoot;
        exportFolder = root + "/" + tree->GetFolderName(CDirTree::kExportFolder);
        bin = testsupport::makeTempFolder("bin");
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        ::setenv("PATH", (bin + ":" + m_oldPath).c_str(), 1);
    }

    void TearDown() override
    {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        ShowsTest::TearDown();
    }

    void chooseTransport(const std::string& value)
    {
        platform::SettingsStore(platform::SettingsStore::Scope::Product).writeString(constants::kRegMailTransport, value);
    }

    // A fake sendmail on PATH: it writes its arguments (one a line) and its input beside it and
    // ends with the code given.
    void installFakeSendmail(int exitCode = 0)
    {
        writeScript("sendmail", "printf '%s\\n' \"$@\" > '" + bin + "/sendmail.args'\ncat > '" + bin +
                                    "/sendmail.input'\nexit " + std::to_string(exitCode) + "\n");
    }
    bool sendmailRan() const { return platform::pathExists(bin + "/sendmail.args"); }
    std::string sendmailInput() const { return fileBytes(bin + "/sendmail.input"); }
    std::string sendmailArgs() const { return fileBytes(bin + "/sendmail.args"); }

    void writeScript(const std::string& name, const std::string& body)
    {
        const std::string path = bin + "/" + name;
        testsupport::writeFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
    }

    // A picture item for a file (made when missing) of the given size.
    CAssetImage pictureItem(const std::string& path, int width, int height, const std::string& topic = "Trip",
                            uint32_t top = 0xE02020, uint32_t bottom = 0x2040E0)
    {
        if (!platform::pathExists(path))
            writeHalves(path, width, height, top, bottom);
        CAssetImage item(path);
        item.guid = AssetGuid::create();
        item.topic = topic;
        item.editedWidth = width;
        item.editedHeight = height;
        return item;
    }

    // Parses a composed message with Python's email package: subject, addresses, text and each
    // attachment's name, type and SHA-256, as JSON. It takes a second or two; on a loaded machine
    // it took past 30 s, hence the wide deadline.
    static QJsonObject parseMail(const std::string& file)
    {
        const std::string python = platform::findExecutable("python3");
        EXPECT_FALSE(python.empty()) << "python3 is needed to read the message back";
        const testsupport::ChildRun parse =
            testsupport::runProgram({python, QUORVANE_OUTPUT_TEST_DIR "/parse_mail.py", file}, {}, 90);
        EXPECT_FALSE(parse.failed()) << parse.errors;
        return QJsonDocument::fromJson(QByteArray::fromStdString(parse.output)).object();
    }

    std::string root;
    std::string exportFolder;
    std::string bin;
    CBucketDisplay workArea;

private:
    std::string m_oldPath;
};

inline std::string text(const QJsonValue& value) { return value.toString().toStdString(); }

}  // namespace outputtests
