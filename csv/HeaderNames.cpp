#include "csv/HeaderNames.h"

#include "csv/CsvParser.h"
#include "csv/CsvRecords.h"
#include "csv/CsvSplit.h"
#include "csv/TextReader.h"
#include "model/Errors.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace {

// The one table of known column names. Within a field the names stand best
// first: a file that has both "username" and "email" logs in with the first.
// No name stands under two fields.
//
// Written by, among others:
//   Chrome, Edge, Opera, Brave    name, url, username, password, note
//   Firefox                       url, username, password, httpRealm, ...
//   Safari, Apple Passwords       Title, URL, Username, Password, Notes, OTPAuth
//   Bitwarden                     folder, favorite, type, name, notes, fields, reprompt,
//                                 login_uri, login_username, login_password, login_totp
//   LastPass                      url, username, password, totp, extra, name, grouping, fav
//   1Password                     Title, Url, Username, Password, OTPAuth, Favorite,
//                                 Archived, Tags, Notes
//   Dashlane                      username, username2, username3, title, password, note,
//                                 url, category, otpSecret
//   KeePassXC                     Group, Title, Username, Password, URL, Notes, TOTP, ...
//   KeePass (1.x CSV)             Account, Login Name, Password, Web Site, Comments
//   NordPass, Proton Pass         name, url, username, password, note, folder / vault, email
//   RoboForm                      Name, Url, MatchUrl, Login, Pwd, Note, Folder
//   Keeper (its CSV layout)       Folder, Title, Login, Password, Website Address, Notes
//   Zoho Vault                    Password Name, Description, Password URL, Notes, Tags,
//                                 Folder Name
// and the German and French column names of the stores that translate them
// (KeePass and Password Depot among them).
const std::array<QStringList, 7> kKnownNames{{
    // name
    {QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("account"), QStringLiteral("Account Name"),
     QStringLiteral("Item Name"), QStringLiteral("Password Name"), QStringLiteral("Titel"),
     QStringLiteral("Bezeichnung"), QStringLiteral("Titre"), QStringLiteral("Nom")},
    // description
    {QStringLiteral("description"), QStringLiteral("Beschreibung")},
    // note
    {QStringLiteral("notes"), QStringLiteral("note"), QStringLiteral("extra"), QStringLiteral("comments"),
     QStringLiteral("comment"), QStringLiteral("Notizen"), QStringLiteral("Notiz"), QStringLiteral("Kommentar"),
     QStringLiteral("Kommentare"), QStringLiteral("Bemerkungen"), QStringLiteral("Bemerkung"),
     QStringLiteral("Commentaire"), QStringLiteral("Commentaires"), QStringLiteral("Remarques")},
    // tags
    {QStringLiteral("tags"), QStringLiteral("tag"), QStringLiteral("labels"), QStringLiteral("grouping"),
     QStringLiteral("folder"), QStringLiteral("Folder Name"), QStringLiteral("group"), QStringLiteral("category"),
     QStringLiteral(u"Schlagwörter"), QStringLiteral(u"Stichwörter"), QStringLiteral("Kategorie"),
     QStringLiteral("Ordner"), QStringLiteral("Gruppe"), QStringLiteral(u"Étiquettes"),
     QStringLiteral(u"Catégorie"), QStringLiteral("Dossier"), QStringLiteral("Groupe")},
    // address
    {QStringLiteral("url"), QStringLiteral("login_uri"), QStringLiteral("uri"), QStringLiteral("Web Site"),
     QStringLiteral("Website Address"), QStringLiteral("Web Address"), QStringLiteral("Password URL"),
     QStringLiteral("address"), QStringLiteral("link"), QStringLiteral("Webseite"), QStringLiteral("Webadresse"),
     QStringLiteral("Internetadresse"), QStringLiteral("Adresse"), QStringLiteral("Site Web"),
     QStringLiteral("Adresse Web")},
    // login
    {QStringLiteral("username"), QStringLiteral("login_username"), QStringLiteral("Login Name"),
     QStringLiteral("login"), QStringLiteral("user"), QStringLiteral("User ID"), QStringLiteral("email"),
     QStringLiteral("E-Mail Address"), QStringLiteral("Benutzername"), QStringLiteral("Benutzer"),
     QStringLiteral("Anmeldename"), QStringLiteral("Nom d'utilisateur"), QStringLiteral("Identifiant"),
     QStringLiteral("Utilisateur"), QStringLiteral("Courriel")},
    // password
    {QStringLiteral("password"), QStringLiteral("login_password"), QStringLiteral("pwd"), QStringLiteral("pass"),
     QStringLiteral("Passwort"), QStringLiteral("Kennwort"), QStringLiteral("Mot de passe")},
}};

struct TKnownName
{
    int Field;
    int Rank;
};

const QHash<QString, TKnownName>& KnownKeys()
{
    static const QHash<QString, TKnownName> keys = [] {
        QHash<QString, TKnownName> made;
        for (size_t field = 0; field < kKnownNames.size(); ++field) {
            const QStringList& names = kKnownNames[field];
            for (qsizetype rank = 0; rank < names.size(); ++rank)
                made.insert(HeaderKey(names[rank]), TKnownName{int(field), int(rank)});
        }
        return made;
    }();
    return keys;
}

// A UTF-8 byte-order mark read as UTF-16, or as the characters of an ANSI code page.
QStringView WithoutByteOrderMark(QStringView line)
{
    if (line.startsWith(u'\uFEFF'))
        return line.sliced(1);
    if (line.startsWith(u"\u00EF\u00BB\u00BF"))
        return line.sliced(3);
    return line;
}

} // namespace

const std::array<QStringList, 7>& KnownHeaderNames()
{
    return kKnownNames;
}

QString HeaderKey(QStringView name)
{
    QString key;
    key.reserve(name.size());
    for (const QChar ch : name) {
        if (!ch.isSpace() && ch != u'_' && ch != u'-')
            key.append(ch);
    }
    return key.toCaseFolded();
}

std::array<int, 7> ColumnsFromHeader(const QStringList& cells)
{
    std::array<int, 7> columns;
    columns.fill(-1);
    std::array<int, 7> ranks;
    ranks.fill(std::numeric_limits<int>::max());
    const QHash<QString, TKnownName>& keys = KnownKeys();
    // Fields are mapped to the columns A to Z only.
    for (qsizetype i = 0; i < std::min<qsizetype>(cells.size(), 26); ++i) {
        const auto found = keys.constFind(HeaderKey(cells[i]));
        if (found == keys.cend())
            continue;
        const auto field = size_t(found->Field);
        if (found->Rank < ranks[field]) {
            ranks[field] = found->Rank;
            columns[field] = int(i) + 1;
        }
    }
    return columns;
}

bool IsUsableHeaderMap(const std::array<int, 7>& columns)
{
    // Field order: name 0, address 4, login 5, password 6.
    return columns[6] > 0 && (columns[0] > 0 || columns[4] > 0 || columns[5] > 0);
}

QStringList HeaderCellsOfLine(QStringView line, QChar separator)
{
    line = WithoutByteOrderMark(line);
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    if (!IsCsvSeparator(separator))
        separator = DetectCsvSeparator(line);
    QStringList cells;
    std::u16string scratch;
    SplitCsvRecord(line, separator, kCsvQuote, scratch, [&](QStringView text) { cells.append(text.toString()); });
    return cells;
}

QStringList ReadHeaderCells(const QString& fileName, TCodePage codePage, QChar separator)
{
    QFile file;
    OpenCsvFile(file, fileName);
    TTextReader reader(file, codePage);
    try {
        TCsvRecordReader records(reader, IsCsvSeparator(separator) ? separator : QChar(), kCsvQuote);
        if (!records.Next())
            return {};
        return HeaderCellsOfLine(records.Text(), records.Separator());
    } catch (const EEncodingError& error) {
        throw EEncodingError(WithCodePageHint(error.Message()));
    }
}

int HeaderColumnOf(const QStringList& cells, QStringView name)
{
    const QString key = HeaderKey(name);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (HeaderKey(cells[i]) == key)
            return int(i) + 1;
    }
    return -1;
}
