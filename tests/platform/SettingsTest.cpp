#include <gtest/gtest.h>

#include <QSettings>

#include "platform/Settings.h"

using platform::ProgramKind;
using platform::SettingsStore;

TEST(Settings, ProductAndProfileKeysAreSeparate)
{
    SettingsStore product(SettingsStore::Scope::Product);
    SettingsStore mainProfile(SettingsStore::Scope::Profile, ProgramKind::Main);
    SettingsStore playerProfile(SettingsStore::Scope::Profile, ProgramKind::Player);

    product.writeDword("SShowDisplayTime", 6000);
    mainProfile.writeInt("RovettaLoop", 1);
    playerProfile.writeString("RovettaFolder", "/home/x/Shows");

    EXPECT_EQ(product.readDword("SShowDisplayTime"), 6000u);
    EXPECT_FALSE(mainProfile.readDword("SShowDisplayTime").has_value());
    EXPECT_EQ(mainProfile.readInt("RovettaLoop"), 1);
    EXPECT_FALSE(playerProfile.readInt("RovettaLoop").has_value());
    EXPECT_EQ(playerProfile.readString("RovettaFolder"), "/home/x/Shows");

    // Where they land: organisation Zentrova, application per program, group "Settings".
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Zentrova", "Quorvane");
    EXPECT_EQ(raw.value("SShowDisplayTime").toUInt(), 6000u);
    EXPECT_EQ(raw.value("Settings/RovettaLoop").toInt(), 1);
    QSettings rovetta(QSettings::NativeFormat, QSettings::UserScope, "Zentrova", "Rovetta");
    EXPECT_EQ(rovetta.value("Settings/RovettaFolder").toString(), "/home/x/Shows");
}

TEST(Settings, NamesAreCaseSensitiveAndMissingValuesAreEmpty)
{
    SettingsStore product(SettingsStore::Scope::Product);
    product.writeDword("AutoReconcile", 1);
    EXPECT_FALSE(product.readDword("autoreconcile").has_value());
    EXPECT_FALSE(product.readString("NoSuchValue").has_value());
    product.writeString("Weird", "not a number");
    EXPECT_FALSE(product.readDword("Weird").has_value());
}
