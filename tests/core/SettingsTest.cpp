#include "core/ErrorText.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "model/Errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
class SettingsFile : public ::testing::Test
{
protected:
    QString Path() const { return FDir.filePath(QStringLiteral("csvtovmr.ini")); }

    void Write(const QByteArray& text) const
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray Read() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
};

TEST_F(SettingsFile, MissingFileGivesTheDefaults)
{
    const TStoredSettings settings = ReadSettings(Path());
    EXPECT_EQ(settings.FieldSeparator, -1);
    EXPECT_TRUE(settings.Dir.isEmpty());
    EXPECT_TRUE(settings.LoginUrl.isEmpty());
    EXPECT_EQ(settings.Domain, QStringLiteral("System"));
    EXPECT_TRUE(settings.Username.isEmpty());
    EXPECT_EQ(settings.Sessions, 4);
}

TEST_F(SettingsFile, SessionsAreBoundedAndNeverWritten)
{
    const std::pair<const char*, int> cases[] = {{"8", 8}, {"0", 1}, {"-3", 1}, {"17", 16}, {"many", 4}};
    for (const auto& [text, sessions] : cases) {
        Write(QByteArray("[Vaultmere]\nSessions=") + text + "\n");
        EXPECT_EQ(ReadSettings(Path()).Sessions, sessions) << text;
    }
    Write("[Vaultmere]\nSessions=8\n");
    WriteSettings(Path(), 0, QStringLiteral("https://h/"), QStringLiteral("D"), QStringLiteral("u"));
    EXPECT_TRUE(Read().contains("Sessions=8\n"));
    EXPECT_EQ(Read().count("Sessions"), 1);
}

TEST_F(SettingsFile, NamesMatchWithoutRegardToCase)
{
    Write("[CSV FILE]\nfield SEPARATOR = 0x2\ndir=/home/u/in.csv\n"
          "[vaultmere]\nlogin url= https://vmr.example/ \nDOMAIN=Corp\nusername=\"  ann \"\n");
    const TStoredSettings settings = ReadSettings(Path());
    EXPECT_EQ(settings.FieldSeparator, 2);
    EXPECT_EQ(settings.Dir, QStringLiteral("/home/u/in.csv"));
    EXPECT_EQ(settings.LoginUrl, QStringLiteral("https://vmr.example/"));
    EXPECT_EQ(settings.Domain, QStringLiteral("Corp"));
    EXPECT_EQ(settings.Username, QStringLiteral("  ann "));
}

TEST_F(SettingsFile, FirstOfDuplicateKeysAndSectionsIsRead)
{
    Write("[Vaultmere]\nDomain=First\nDomain=Second\n[Vaultmere]\nDomain=Third\nUsername=elsewhere\n");
    const TStoredSettings settings = ReadSettings(Path());
    EXPECT_EQ(settings.Domain, QStringLiteral("First"));
    EXPECT_TRUE(settings.Username.isEmpty());
}

TEST_F(SettingsFile, FirstWriteCreatesBothSections)
{
    WriteSettings(Path(), 0, QString(), QStringLiteral("System"), QString());
    EXPECT_EQ(Read(), QByteArray("[Csv File]\nField separator=0\n\n[Vaultmere]\nDomain=System\n"));
}

TEST_F(SettingsFile, WritingKeepsTheRestOfTheFile)
{
    Write("; written by hand\r\n[Other]\r\nkey=value\r\n\r\n[vaultmere]\r\n# the server\r\nlogin url=old\r\n"
          "Extra=1\r\n\r\n[Csv File]\r\nDir=/data/x.csv\r\n");
    WriteSettings(Path(), 1, QStringLiteral("https://new/"), QString(), QStringLiteral("joe"));
    EXPECT_EQ(Read(), QByteArray("; written by hand\r\n[Other]\r\nkey=value\r\n\r\n[vaultmere]\r\n# the server\r\n"
                                 "Login URL=https://new/\r\nExtra=1\r\nUsername=joe\r\n\r\n[Csv File]\r\n"
                                 "Dir=/data/x.csv\r\nField separator=1\r\n"));
}

TEST_F(SettingsFile, OnlyTheOwnerCanReadIt)
{
    for (const bool existed : {false, true}) {
        if (existed) {
            Write("[Vaultmere]\nUsername=old\n");
            QFile(Path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther);
        }
        WriteSettings(Path(), 0, QStringLiteral("https://h/"), QString(), QStringLiteral("joe"));
        struct stat info = {};
        ASSERT_EQ(stat(Path().toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << existed;
    }
}

TEST_F(SettingsFile, EmptyTextsKeepWhatWasStored)
{
    Write("[Vaultmere]\nLogin URL=https://kept/\nDomain=Kept\nUsername=kept\n");
    WriteSettings(Path(), -1, QString(), QString(), QString());
    const TStoredSettings settings = ReadSettings(Path());
    EXPECT_EQ(settings.LoginUrl, QStringLiteral("https://kept/"));
    EXPECT_EQ(settings.Domain, QStringLiteral("Kept"));
    EXPECT_EQ(settings.Username, QStringLiteral("kept"));
    EXPECT_EQ(settings.FieldSeparator, -1);
}

TEST_F(SettingsFile, TextsWithBlanksComeBackAsWritten)
{
    WriteSettings(Path(), 0, QStringLiteral(" "), QStringLiteral("'quoted'"), QStringLiteral(" two words "));
    const TStoredSettings settings = ReadSettings(Path());
    EXPECT_EQ(settings.LoginUrl, QStringLiteral(" "));
    EXPECT_EQ(settings.Domain, QStringLiteral("'quoted'"));
    EXPECT_EQ(settings.Username, QStringLiteral(" two words "));
}

TEST_F(SettingsFile, PasswordInTheUrlIsNeverWritten)
{
    WriteSettings(Path(), 0, QStringLiteral("https://joe:s3cret@vmr.example:8443/app"), QString(), QString());
    EXPECT_FALSE(Read().contains("s3cret"));
    EXPECT_EQ(ReadSettings(Path()).LoginUrl, QStringLiteral("https://joe@vmr.example:8443/app"));
}

TEST_F(SettingsFile, FailedWriteNamesTheFile)
{
    // A folder cannot be made below a plain file.
    Write("a file, not a folder");
    for (const QString& path : {FDir.path(), Path() + QStringLiteral("/csvtovmr.ini")}) {
        try {
            WriteSettings(path, 0, QString(), QStringLiteral("System"), QString());
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const EFileError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Unable to write to ") + path);
        }
    }
}

struct IntegerCase
{
    const char* text;
    int expected;
};

class IniInteger : public ::testing::TestWithParam<IntegerCase>
{
};

TEST_P(IniInteger, ReadsDecimalOrHexOrTheDefault)
{
    EXPECT_EQ(ParseIniInteger(QString::fromUtf8(GetParam().text), -7), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, IniInteger,
                         ::testing::Values(IntegerCase{"2", 2}, IntegerCase{" 12 ", 12}, IntegerCase{"-3", -3},
                                           IntegerCase{"0x1F", 31}, IntegerCase{"0X0a", 10},
                                           IntegerCase{"0xFFFFFFFF", -1}, IntegerCase{"", -7}, IntegerCase{"tab", -7},
                                           IntegerCase{"1.5", -7}, IntegerCase{"0x", -7}, IntegerCase{"0xG", -7},
                                           IntegerCase{"$10", -7}, IntegerCase{"99999999999", -7}));

struct TextCase
{
    const char* input;
    const char* expected;
};

class UrlPassword : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(UrlPassword, IsDroppedFromTheUserInformation)
{
    EXPECT_EQ(StripUrlPassword(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Urls, UrlPassword,
                         ::testing::Values(TextCase{"https://user:secret@host/", "https://user@host/"},
                                           TextCase{"http://u:p:q@h:81/x?a=b@c", "http://u@h:81/x?a=b@c"},
                                           TextCase{"https://u:p@w@host", "https://u@host"},
                                           TextCase{"u:p@host/path", "u@host/path"},
                                           TextCase{"https://user@host/", "https://user@host/"},
                                           TextCase{"https://host:8443/a@b:c", "https://host:8443/a@b:c"},
                                           TextCase{"https://host/#x:y@z", "https://host/#x:y@z"},
                                           TextCase{"/a:b@c", "/a:b@c"}, TextCase{"", ""},
                                           TextCase{"https://ann:pa#ss@host/x", "https://ann@host/x"},
                                           TextCase{"https://ann:pa?ss@host/", "https://ann@host/"},
                                           TextCase{"https://ann:p@ss@host:81/", "https://ann@host:81/"},
                                           TextCase{"https://ann:p/s@host/", "https://ann@host/"},
                                           TextCase{"ann:p#w@host/x", "ann@host/x"},
                                           TextCase{"https://ann:pw@host/x?e=a@b#f", "https://ann@host/x?e=a@b#f"}));

class Folder : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(Folder, IsEverythingBeforeTheLastDelimiter)
{
    EXPECT_EQ(FolderPart(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Paths, Folder,
                         ::testing::Values(TextCase{"/home/u/data/in.csv", "/home/u/data"}, TextCase{"/in.csv", "/"},
                                           TextCase{"/home/u/", "/home/u"}, TextCase{"in.csv", ""}));

TEST(SettingsLocation, IsTheExecutableWithTheExtensionReplaced)
{
    EXPECT_EQ(SettingsPathFor(QStringLiteral("/opt/app/csvtovmr")), QStringLiteral("/opt/app/csvtovmr.ini"));
    EXPECT_EQ(SettingsPathFor(QStringLiteral("/opt/app.d/CsvToVmr.exe")), QStringLiteral("/opt/app.d/CsvToVmr.ini"));
}

class ErrorBox : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ErrorBox, AddsAFullStopUnlessTheLastCharacterIsAStopOrLower)
{
    EXPECT_EQ(ErrorBoxText(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorBox,
                         ::testing::Values(TextCase{"", ""}, TextCase{"File does not exist.", "File does not exist."},
                                           TextCase{"Unable to write", "Unable to write."},
                                           TextCase{"line 3 ends with -", "line 3 ends with -"},
                                           TextCase{"trailing blank ", "trailing blank "},
                                           TextCase{"ends in slash/", "ends in slash/."}, TextCase{"why?", "why?."},
                                           TextCase{"count 7", "count 7."},
                                           TextCase{"Chyba \xc5\xa1", "Chyba \xc5\xa1."}));
} // namespace
