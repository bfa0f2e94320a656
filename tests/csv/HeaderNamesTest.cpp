/*
 * Checks how a CSV header line is mapped onto the seven account fields, and how per-row rules
 * change what is imported. Header cells are split from a line or read from a file's first line.
 * ColumnsFromHeader turns them into 1-based column numbers per field, with -1 for none, and
 * IsUsableHeaderMap judges whether that mapping can drive an import. The export table sends real
 * header lines through that chain. The RowRulesLoad fixture loads a small file with a TRowRules
 * object, so tests can check notes built from extra columns, skipped rows and the list of columns
 * left out.
 */
#include "csv/HeaderNames.h"
#include "csv/RowRules.h"
#include "tests/csv/CsvTestFiles.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

// The mapping as seven letters in field order (name, description, note, tags,
// address, login, password), "-" for a field without a column.
std::string Letters(const std::array<int, 7>& columns)
{
    // Column 1 is 'A', and -1 or 0 print as '-'. Chrome's header gives name A, note E, address B,
    // login C and password D, which reads "A-E-BCD".
    std::string letters;
    for (const int column : columns)
        letters += column > 0 ? char('A' + column - 1) : '-';
    return letters;
}

struct ExportCase
{
    const char* name;
    const char* line;
    const char* letters;
    bool usable;
};

void PrintTo(const ExportCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeaderMapping : public ::testing::TestWithParam<ExportCase>
{
};

TEST_P(HeaderMapping, MapsTheHeaderLinesOfCommonExports)
{
    // A null separator lets the split choose one, which is why the semicolon-separated German line
    // maps like the comma lines.
    const QStringList cells = HeaderCellsOfLine(QString::fromUtf8(GetParam().line), QChar());
    const std::array columns = ColumnsFromHeader(cells);
    EXPECT_EQ(Letters(columns), GetParam().letters);
    EXPECT_EQ(IsUsableHeaderMap(columns), GetParam().usable);
}

// When several columns could fill one field, a preferred name wins rather than the leftmost one.
// Dashlane's "username" beats "username2", and Proton Pass's "username" in column E beats "email"
// in column D. A mark decoded as ANSI characters still lets the first cell match name. The last
// case puts name in column 26 (Z) and password in 27; column 27 gets no letter and is not mapped,
// which leaves the map unusable.
INSTANTIATE_TEST_SUITE_P(
    Exports, HeaderMapping,
    ::testing::Values(
        ExportCase{"Chrome", "name,url,username,password,note", "A-E-BCD", true},
        ExportCase{"Firefox",
                   "\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\",\"timeCreated\"",
                   "----ABC", true},
        ExportCase{"Bitwarden",
                   "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp",
                   "D-EAHIJ", true},
        ExportCase{"LastPass", "url,username,password,totp,extra,name,grouping,fav", "F-EGABC", true},
        ExportCase{"1Password", "Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes", "A-IHBCD", true},
        ExportCase{"KeePassXC",
                   "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\"",
                   "B-FAECD", true},
        ExportCase{"KeePass 1.x", "\"Account\",\"Login Name\",\"Password\",\"Web Site\",\"Comments\"", "A-E-DBC", true},
        ExportCase{"Dashlane: username before username2, title as the name",
                   "username,username2,username3,title,password,note,url,category,otpSecret", "D-FHGAE", true},
        ExportCase{"RoboForm", "Name,Url,MatchUrl,Login,Pwd,Note,Folder,RfFieldsV2", "A-FGBDE", true},
        ExportCase{"Proton Pass: username beats email",
                   "type,name,url,email,username,password,note,totp,createTime,modifyTime,vault", "B-G-CEF", true},
        ExportCase{"Zoho Vault", "Password Name,Description,Password URL,SecretData,Notes,Tags", "ABEFC--", false},
        ExportCase{"German, semicolons", "Titel;Benutzername;Passwort;URL;Notizen;Kategorie", "A-EFDBC", true},
        ExportCase{"French", "Titre,Nom d'utilisateur,Mot de passe,Site web,Commentaires,\xc3\x89tiquettes", "A-EFDBC",
                   true},
        ExportCase{"case, blanks, _ and - do not matter", "LOGIN-URI,User_Name,Pass Word,NAME", "D---ABC", true},
        ExportCase{"a password alone is not enough", "password,notes", "--B---A", false},
        ExportCase{"no password column", "name,url,username,note", "A-D-BC-", false},
        ExportCase{"a line of data is no header", "GitHub,https://github.com,ann,secret", "-------", false},
        ExportCase{"a byte-order mark read as ANSI", "\xc3\xaf\xc2\xbb\xc2\xbfname,password", "A-----B", true},
        ExportCase{"columns past Z are not mapped",
                   "c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13,c14,c15,c16,c17,c18,c19,c20,c21,c22,c23,c24,c25,name,"
                   "password",
                   "Z------", false}));

TEST(HeaderNames, EveryKnownNameMapsToItsOwnFieldAndNoOther)
{
    QHash<QString, size_t> fieldOf;
    // The known names for each field, in the same seven-field order that Letters uses.
    const std::array<QStringList, 7>& table = KnownHeaderNames();
    for (size_t field = 0; field < table.size(); ++field) {
        for (const QString& name : table[field]) {
            const QString key = HeaderKey(name);
            // Names are compared by their HeaderKey, so two spellings that normalise alike under
            // different fields are caught here.
            EXPECT_FALSE(fieldOf.contains(key) && fieldOf[key] != field) << name.toStdString() << " stands twice";
            fieldOf.insert(key, field);
            std::array<int, 7> expected;
            expected.fill(-1);
            expected[field] = 1;
            // A header made of that single name must map its own field to column 1 and leave the
            // six other fields at -1.
            EXPECT_EQ(ColumnsFromHeader({name}), expected) << name.toStdString();
        }
    }
}

TEST(HeaderNames, ReadsTheFirstLineWithTheLoadsEncoding)
{
    TCsvTestDir dir;
    const QString path = dir.Write(QStringLiteral("h.csv"), "\xEF\xBB\xBFName;Passwort\nx;y\n");
    // The file starts with a UTF-8 mark that must not reach the first cell. With a null separator,
    // ';' is found. cpDefault still reads the marked file as UTF-8, and an explicit ',' leaves the
    // whole line as one cell.
    EXPECT_EQ(ReadHeaderCells(path, TCodePage::cpUTF8, QChar()), (QStringList{"Name", "Passwort"}));
    EXPECT_EQ(ReadHeaderCells(path, TCodePage::cpDefault, u';'), (QStringList{"Name", "Passwort"}));
    EXPECT_EQ(ReadHeaderCells(path, TCodePage::cpUTF8, u','), (QStringList{"Name;Passwort"}));
    // Gives the 1-based column whose header matches after normalisation, so "Login URI" matches
    // "login_uri", or -1 when none does.
    EXPECT_EQ(HeaderColumnOf({"folder", "Login URI"}, u"login_uri"), 2);
    EXPECT_EQ(HeaderColumnOf({"folder"}, u"type"), -1);
}

class RowRulesLoad : public ::testing::Test
{
protected:
    // Rows are read from firstRow as comma-separated UTF-8, with name, note and password in
    // columns A, B and C. The rules object is passed by pointer, so the test can read what the
    // load recorded in it.
    TAccountList Load(const QByteArray& bytes, TRowRules& rules, int firstRow = 1)
    {
        TCsvParamRec params;
        params.Separator = u',';
        params.CodePage = TCodePage::cpUTF8;
        params.FirstRow = firstRow;
        params.LastRow = TCsvParamRec::kLastRowEnd;
        params.Cols.NameClm = u'A';
        params.Cols.NoteClm = u'B';
        params.Cols.PasswordClm = u'C';
        TAccountList accounts;
        EXPECT_TRUE(LoadCsvAccounts(FDir.Write(QStringLiteral("r.csv"), bytes), params, accounts, &rules));
        return accounts;
    }

    TCsvTestDir FDir;
};

TEST_F(RowRulesLoad, KeepsOtherColumnsAfterTheNoteButNeverFromTheHeaderRow)
{
    TRowRules rules;
    rules.KeepOtherColumns = true;
    rules.ColumnNames = QStringList{"name", "note", "password", "totp", "", "url 2"};
    // FirstRow stays 1, so the header row is imported as an account, but HeaderRow keeps its extra
    // cells out of that account's notes.
    rules.HeaderRow = 1;
    // Row 2 appends each extra non-empty cell as "name: value", using the letter E where the
    // header cell is empty. Row 3's extra cells are empty or spaces and add nothing. In row 4, the
    // 24 commas after "pw" put "far" in column 27 (AA), which has no name.
    const TAccountList accounts =
        Load("name,note,password,totp,,url 2\n"
             "a,hello,pw,seed,x,https://b\n"
             "b,,pw,,   ,\n"
             "c,,pw" + QByteArray(24, ',') + "far\n",
             rules);
    ASSERT_EQ(accounts.size(), 4u);
    EXPECT_EQ(accounts[0]->Title(), "name");
    EXPECT_EQ(accounts[0]->Notes(), "note");
    EXPECT_EQ(accounts[1]->Notes(), "hello\ntotp: seed\nE: x\nurl 2: https://b");
    EXPECT_EQ(accounts[2]->Notes(), "");
    EXPECT_EQ(accounts[3]->Notes(), "AA: far");
    // Every extra column was kept, so none is reported as left out.
    EXPECT_TRUE(rules.LeftOut().empty());
}

TEST_F(RowRulesLoad, NotesTheColumnsLeftOutAndSkipsRowsBeforeTheyTakeAName)
{
    TRowRules rules;
    // Rows whose column 4 matches "Folder" are skipped. Row 1 holds "folder", which differs only
    // in case, and is dropped.
    rules.Skips.push_back({4, QStringLiteral("Folder")});
    const TAccountList accounts = Load("a,,pw,folder,x\n"
                                       "a,,pw,login\n"
                                       "b,,pw,,,,y\n",
                                       rules);
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]->Title(), "a");
    EXPECT_EQ(accounts[1]->Title(), "b");
    // Only kept rows count: row 2's column D and row 3's column G hold text. Row 1's column E is
    // absent because that row was skipped.
    EXPECT_EQ(rules.LeftOut(), (std::vector<int>{4, 7}));
    EXPECT_EQ(LeftOutNotice(rules.LeftOut()), "Columns D, G hold text that will not be imported");
    // One column gives the singular wording, column 27 is written AA, and an empty list gives no
    // notice.
    EXPECT_EQ(LeftOutNotice({27}), "Column AA holds text that will not be imported");
    EXPECT_EQ(LeftOutNotice({}), "");
}

} // namespace
