#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct PlaceCase
{
    const char* name;
    bool folderWritable;
    bool fileBeside;
    const char* xdgConfigHome; // relative to the temporary folder when it starts with "@"
    const char* expected;      // relative to the temporary folder
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsPlace : public ::testing::TestWithParam<PlaceCase>
{
protected:
    QString Under(const char* relative) const { return FDir.path() + u'/' + QString::fromUtf8(relative); }

    QTemporaryDir FDir;
};

TEST_P(SettingsPlace, FollowsTheFolderOfTheExecutable)
{
    const PlaceCase& c = GetParam();
    ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("bin")));
    if (c.fileBeside) {
        QFile file(Under("bin/csvtovmr.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString xdg = QString::fromUtf8(c.xdgConfigHome);
    if (xdg.startsWith(u'@'))
        xdg = FDir.path() + u'/' + xdg.mid(1);

    QStringList asked;
    const auto writable = [&](const QString& folder) {
        asked << folder;
        return c.folderWritable;
    };
    const QString path = ChooseSettingsPath(Under("bin/csvtovmr"), xdg, Under("home"), writable);

    EXPECT_EQ(path, Under(c.expected));
    if (!c.fileBeside) {
        EXPECT_EQ(asked, QStringList{Under("bin")});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rule, SettingsPlace,
    ::testing::Values(
        PlaceCase{"WritableFolderKeepsTheFileBeside", true, false, "@xdg", "bin/csvtovmr.ini"},
        PlaceCase{"ExistingFileBesideWinsOverAReadOnlyFolder", false, true, "@xdg", "bin/csvtovmr.ini"},
        PlaceCase{"ReadOnlyFolderUsesXdgConfigHome", false, false, "@xdg", "xdg/csvtovmr/csvtovmr.ini"},
        PlaceCase{"UnsetXdgConfigHomeMeansDotConfig", false, false, "", "home/.config/csvtovmr/csvtovmr.ini"},
        PlaceCase{"RelativeXdgConfigHomeIsIgnored", false, false, "xdg", "home/.config/csvtovmr/csvtovmr.ini"}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(SettingsPlaceWrite, CreatesTheMissingConfigFolderAndReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/config/csvtovmr/csvtovmr.ini");
    WriteSettings(path, 1, QStringLiteral("https://vmr.example/"), QStringLiteral("Corp"), QStringLiteral("ann"));

    const TStoredSettings settings = ReadSettings(path);
    EXPECT_EQ(settings.FieldSeparator, 1);
    EXPECT_EQ(settings.LoginUrl, QStringLiteral("https://vmr.example/"));
    EXPECT_EQ(settings.Domain, QStringLiteral("Corp"));
    EXPECT_EQ(settings.Username, QStringLiteral("ann"));
}
} // namespace
