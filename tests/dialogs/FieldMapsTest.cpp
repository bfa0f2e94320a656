/*
 * Drives TFieldMapForm offscreen as a user would, using Qt Test. Each test first puts a CSV into
 * one temporary directory, either copied from the fixture data or built from bytes. It then builds
 * the dialog through TDialogDriver from parameters made by MakeParams. Finally it checks the
 * preview grid, the column headers, the controls and the record that GetParams returns. The first
 * fill of the preview comes later than show(), so tests wait with QTRY_* or qWaitFor before they
 * read cells. Message boxes run in test mode, so errors are collected and read with
 * MessageBox::TakeShown instead of blocking the run.
 */
#include "dialogs/FieldMaps.h"

#include "csv/CsvFiles.h"
#include "tests/dialogs/FieldMapMenu.h"
#include "widgets/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The ending of the error text for a failed decoding. Tests use endsWith on it to tell an encoding
// failure from other errors, such as a missing file, whose text lacks it.
const QString kHint = QStringLiteral(".\r\nTry to change Code page.");

// A 1-based column for each of the seven fields. -1 means the field has no column, and it is the
// default, so an empty brace list maps no field at all.
struct TColumns
{
    int Name = -1, Description = -1, Note = -1, Tags = -1, Address = -1, Login = -1, Password = -1;
};

TCsvParamRec MakeParams(int sepIdx, int codePage, int first, int last, const TColumns& cols)
{
    TCsvParamRec params;
    params.CodePage = TCodePage(codePage);
    params.FirstRow = first;
    params.LastRow = last;
    // The order is separator index, code page index, then the seven columns from Name to Password.
    // ColumnsOf reads the columns back in this same field order.
    params.ColInts = {sepIdx,    codePage,     cols.Name,  cols.Description, cols.Note,
                      cols.Tags, cols.Address, cols.Login, cols.Password};
    // Runs after the integers are stored, so the record's other fields, such as the column letters
    // read by LettersOf, are derived from them.
    params.Reconvert();
    return params;
}

TCsvParamRec DefaultParams(int sepIdx, int codePage)
{
    // Row 0 to kLastRowEnd reads the whole file, and the empty TColumns leaves every field without
    // a column.
    return MakeParams(sepIdx, codePage, 0, TCsvParamRec::kLastRowEnd, {});
}

QList<int> ColumnsOf(const TCsvParamRec& params)
{
    const TCsvColumns& c = params.ColInts;
    // Same field order as TColumns, so tests compare the result with a list of seven integers
    // where -1 means no column.
    return {c.NameClm, c.DescriptionClm, c.NoteClm, c.TagsClm, c.AddressClm, c.LoginClm, c.PasswordClm};
}

// Builds one character per field from the letter form of the columns, with '-' where the letter is
// null. For example, Description on B and Password on Z give "-B----Z".
QString LettersOf(const TCsvParamRec& params)
{
    const TCsvColChars& c = params.Cols;
    QString letters;
    for (QChar ch : {c.NameClm, c.DescriptionClm, c.NoteClm, c.TagsClm, c.AddressClm, c.LoginClm, c.PasswordClm})
        letters += ch.isNull() ? QChar(u'-') : ch;
    return letters;
}

// Drives one dialog shown on screen (offscreen) as a user would.
class TDialogDriver
{
public:
    // SetParams runs before the children are looked up. The model tester is attached from the
    // start, so it checks every later refill of the model and reports any inconsistency as a
    // QtTest failure.
    TDialogDriver(const QString& fileName, const TCsvParamRec& params) : Form(std::make_unique<TFieldMapForm>())
    {
        Form->SetParams(fileName, params);
        Grid = Form->findChild<QTableView*>(QStringLiteral("sgrMap"));
        Menu = Form->findChild<QMenu*>(QStringLiteral("pmnMap"));
        Tester = std::make_unique<QAbstractItemModelTester>(Grid->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void Show()
    {
        Form->show();
        // On failure, QVERIFY only returns from this helper, so the calling test goes on to its
        // next line.
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    }

    template <class T> T* Control(const char* name) const
    {
        auto* control = Form->findChild<T*>(QString::fromLatin1(name));
        // Stops the whole run on an unknown object name instead of returning null and crashing
        // later.
        if (!control)
            qFatal("no control %s", name);
        return control;
    }

    // Both take 1-based numbers. Header gives an empty string for a column that has no field.
    QString Cell(int line, int col) const { return Grid->model()->index(line - 1, col - 1).data().toString(); }
    QString Header(int col) const { return Grid->model()->headerData(col - 1, Qt::Horizontal).toString(); }

    // Drops trailing empty cells, so the line "a,b" compares equal to {"a","b"} even though the
    // grid has 26 columns. Empty cells between filled ones stay in the list, and a blank row gives
    // an empty list.
    QStringList Line(int line) const
    {
        QStringList cells;
        for (int col = 1; col <= Grid->model()->columnCount(); ++col)
            cells << Cell(line, col);
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        return cells;
    }

    // Also true when the model has no rows at all.
    bool PreviewEmpty() const
    {
        for (int line = 1; line <= Grid->model()->rowCount(); ++line) {
            if (!Line(line).isEmpty())
                return false;
        }
        return true;
    }

    QPoint CellCentre(int line, int col) const
    {
        const QModelIndex index = Grid->model()->index(line - 1, col - 1);
        // The scroll must come first, because visualRect of a cell outside the viewport, such as
        // column 26, gives no point inside the viewport.
        Grid->scrollTo(index);
        return Grid->visualRect(index).center();
    }

    // Sends a release without any press. A test uses it to check that a release alone, while the
    // menu is open, changes nothing.
    void Release(int line, int col, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseRelease(Grid->viewport(), button, {}, CellCentre(line, col));
    }

    void Click(int line, int col, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(Grid->viewport(), button, {}, CellCentre(line, col));
    }

    // Clicks the cell and chooses the item of the menu that opens.
    bool Choose(int line, int col, const char* item) const { return ChooseInPreview(*Form, line, col, item); }

    // Form owns the dialog; Grid and Menu are its children and are not owned here. Tester is
    // declared last, so it is destroyed first, before the model it watches goes away with Form.
    std::unique_ptr<TFieldMapForm> Form;
    QTableView* Grid = nullptr;
    QMenu* Menu = nullptr;
    std::unique_ptr<QAbstractItemModelTester> Tester;
};

} // namespace

class FieldMapsTest : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole run. Files with the same name are truncated and rewritten by
    // later tests.
    QTemporaryDir FDir;

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = FDir.filePath(name);
        QFile file(path);
        // A short write counts as a failure, and it stops the run rather than leaving a partial
        // file behind.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QString Fixture(const QString& name)
    {
        // The fixture is copied into the temporary directory so that a test can overwrite it, as
        // one separator test does, without touching the source data.
        QFile source(QStringLiteral(CSVTOVMR_TEST_DATA "/") + name);
        if (!source.open(QIODevice::ReadOnly))
            qFatal("missing fixture %s", qPrintable(name));
        return WriteFile(name, source.readAll());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // "default" then means windows-1250, the code page of the accented fixture.
        qputenv("LC_ALL", "cs_CZ.UTF-8");
        // Boxes are recorded instead of shown, so TakeShown can read their kind and text.
        MessageBox::SetTestMode(true);
    }

    void cleanup()
    {
        // Drains the messages a test did not take, so the next test starts with none.
        MessageBox::TakeShown();
        // Waits until no top-level window is visible, since a dialog or menu of the finished test
        // may still be closing.
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty() ||
                    std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                                 [](QWidget* w) { return w->isVisible(); }));
    }

    void tabMovesThroughControlsInOrder()
    {
        TDialogDriver dialog(Fixture(QStringLiteral("fieldmap_cp1250.csv")), DefaultParams(1, 0));
        dialog.Show();
        // Tab moves focus only in the active window, so the form is made active and the grid
        // focused before the first key.
        QApplication::setActiveWindow(dialog.Form.get());
        QVERIFY(QTest::qWaitForWindowActive(dialog.Form.get()));
        dialog.Grid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), dialog.Grid);

        const QList<QWidget*> expected{dialog.Control<QComboBox>("cbxSeparator"),
                                       dialog.Control<QComboBox>("cbxCodePage"),
                                       dialog.Control<QLineEdit>("edtStartRow"),
                                       dialog.Control<QLineEdit>("edtEndRow"),
                                       dialog.Control<QPushButton>("btnFromHeader"),
                                       dialog.Control<QCheckBox>("chkKeepOtherColumns"),
                                       dialog.Control<QPushButton>("btnOK"),
                                       dialog.Control<QPushButton>("btnCancel"),
                                       dialog.Grid};
        // Each Tab is sent to whatever widget has focus at that moment. The last Tab must wrap
        // from Cancel back to the grid.
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void previewFillsAtTheFirstIdleMoment()
    {
        TDialogDriver dialog(Fixture(QStringLiteral("fieldmap_cp1250.csv")), DefaultParams(1, 0));
        dialog.Form->show();
        // Checked at once after show(), without waiting: the fill has not happened yet, so the
        // grid is still blank.
        QVERIFY(dialog.PreviewEmpty());
        QTRY_COMPARE(dialog.Line(1),
                     QStringList({"Název", "Popis", "Poznámka", "Štítky", "Adresa", "Přihlášení", "Heslo"}));
        QCOMPARE(dialog.Line(3), QStringList({"Čeština", "Popis; se středníkem", "", "osobní",
                                              "https://banka.example.cz", "řehoř", "Řeřicha7"}));
        // The line with a quote that never closes is shown whole in column A.
        QCOMPARE(dialog.Line(4), QStringList{"\"Neukončená;uvozovka"});
        // The fixture has five lines, so the sixth row stays blank.
        QVERIFY(dialog.Line(6).isEmpty());
        QVERIFY(MessageBox::TakeShown().isEmpty());
    }

    void separatorReparsesHeldLinesAndEncodingRereadsTheFile()
    {
        const QString path = Fixture(QStringLiteral("fieldmap_cp1250.csv"));
        TDialogDriver dialog(path, DefaultParams(1, 0));
        dialog.Show();
        QTRY_COMPARE(dialog.Cell(2, 1), QStringLiteral("Účet Žluťoučký kůň"));

        // The file changes on disk: a new separator shows the lines read before.
        WriteFile(QStringLiteral("fieldmap_cp1250.csv"), "x,y\r\n");
        // The file on disk now holds only "x,y", but the preview still shows the old lines, split
        // by the new separator. The cells are compared without waiting, so this refill happens
        // inside setCurrentIndex.
        dialog.Control<QComboBox>("cbxSeparator")->setCurrentIndex(0);
        QCOMPARE(dialog.Line(5), QStringList({"Řádek pět;Šárka", " Ďáblice;;;https://example.cz;ondřej;Tajné9"}));
        QCOMPARE(dialog.Line(2), QStringList{"Účet Žluťoučký kůň;Pošta;Zálohovat;práce;https://posta.example.cz;"
                                             "jiří.novák;Kůň-1ě"});

        // A new encoding reads the file again.
        dialog.Control<QComboBox>("cbxCodePage")->setCurrentIndex(1);
        // Only a change of encoding opens the file again, so now the new two-field content
        // appears.
        QCOMPARE(dialog.Line(1), QStringList({"x", "y"}));
        QVERIFY(dialog.Line(2).isEmpty());
        QVERIFY(MessageBox::TakeShown().isEmpty());
    }

    void previewShowsLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("sepIdx");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QList<QStringList>>("lines");

        // Builds "f1,f2,…,f30". The grid has only 26 columns, so only f1 to f26 are expected.
        QByteArray wide;
        QStringList first26;
        for (int i = 1; i <= 30; ++i) {
            wide += (i > 1 ? "," : "") + QByteArray("f") + QByteArray::number(i);
            if (i <= 26)
                first26 << QStringLiteral("f%1").arg(i);
        }
        QTest::newRow("a line of 30 fields shows its first 26") << wide << 0 << 0 << QList<QStringList>{first26};
        QTest::newRow("a malformed record shows whole in column A")
            << QByteArray("a,b\n\"x,y\nc,\"d\"e\nf,g") << 0 << 0
            << QList<QStringList>{{"a", "b"}, {"\"x,y …"}, {"f", "g"}};
        QTest::newRow("a quote never closed shows its line in column A")
            << QByteArray("a,b\n\"x,y\nf,g") << 0 << 0 << QList<QStringList>{{"a", "b"}, {"\"x,y"}, {"f", "g"}};
        QTest::newRow("rows are records: a note over three lines is one row")
            << QByteArray("\xEF\xBB\xBFTitle,Notes\r\n\"Bank\",\"one\r\ntwo\r\nthree\"\r\nMail,x\r\n") << 0 << 0
            << QList<QStringList>{{"Title", "Notes"}, {"Bank", "one …"}, {"Mail", "x"}};
        // sepIdx -1 means no separator is given. The first line is empty and gives an empty row;
        // the next line picks the semicolon, so "b,c" stays one field.
        QTest::newRow("no separator handed over: detected from the first non-empty line")
            << QByteArray("\n a;b,c;d\ne;f") << -1 << 0 << QList<QStringList>{{}, {"a", "b,c", "d"}, {"e", "f"}};
        QTest::newRow("UTF-8 mark skipped") << QByteArray("\xEF\xBB\xBF\xC5\xA0"
                                                          "a;b\r\n")
                                            << 1 << 1 << QList<QStringList>{{"Ša", "b"}};
        // The length 14 is given because the bytes contain zeros, which would otherwise end the
        // literal early.
        QTest::newRow("UTF-16 little endian") << QByteArray("\xFF\xFE"
                                                            "a\0\t\0b\0\r\0\n\0c\0",
                                                            14)
                                              << 2 << 2 << QList<QStringList>{{"a", "b"}, {"c"}};
    }

    void previewShowsLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, sepIdx);
        QFETCH(int, codePage);
        QFETCH(QList<QStringList>, lines);

        TDialogDriver dialog(WriteFile(QStringLiteral("lines.csv"), content), DefaultParams(sepIdx, codePage));
        dialog.Show();
        QTRY_VERIFY(!dialog.PreviewEmpty());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(dialog.Line(int(i) + 1), lines[i]);
        // The row after the expected lines must be blank, so no extra row appears.
        QVERIFY(dialog.Line(int(lines.size()) + 1).isEmpty());
        // Always 26 columns, whatever the widest line holds.
        QCOMPARE(dialog.Grid->model()->columnCount(), 26);
        QVERIFY(MessageBox::TakeShown().isEmpty());
    }

    void aCellOfSeveralLinesTellsItsWholeTextAndAFaultItsLine()
    {
        TDialogDriver dialog(WriteFile(QStringLiteral("notes.csv"), "a,\"one\ntwo\"\n\"x\ny\"z\n"),
                             DefaultParams(0, 0));
        dialog.Show();
        QTRY_VERIFY(!dialog.PreviewEmpty());
        const QAbstractItemModel* model = dialog.Grid->model();
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("one …"));
        QCOMPARE(model->index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("one\ntwo"));
        // A cell whose text fits on one line has no tooltip.
        QCOMPARE(model->index(0, 0).data(Qt::ToolTipRole), QVariant());
        QCOMPARE(model->index(1, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Line 4: text after a closing quote.\n\"x\ny\"z"));
        QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
    }

    void onlyTheFirstLinesAreShownButAllAreDecoded()
    {
        QByteArray content;
        for (int i = 1; i <= 40; ++i)
            content += "line" + QByteArray::number(i) + ";x\n";
        TDialogDriver dialog(WriteFile(QStringLiteral("long.csv"), content), DefaultParams(1, 1));
        dialog.Show();
        QTRY_COMPARE(dialog.Line(18), QStringList({"line18", "x"}));
        // Forty lines, but only 18 rows are shown.
        QCOMPARE(dialog.Grid->model()->rowCount(), 18);

        // A byte that is no UTF-8 far below the shown lines still fails the reading.
        content += "\xE8\n";
        WriteFile(QStringLiteral("long.csv"), content);
        // The box is moved to index 2 and back to 1 because setting the index it already has would
        // not read the file again.
        dialog.Control<QComboBox>("cbxCodePage")->setCurrentIndex(2);
        dialog.Control<QComboBox>("cbxCodePage")->setCurrentIndex(1);
        const QList<MessageBox::Shown> shown = MessageBox::TakeShown();
        QVERIFY(!shown.isEmpty());
        QVERIFY2(shown.last().text.endsWith(kHint), qPrintable(shown.last().text));
        QVERIFY(dialog.PreviewEmpty());
        // The lines of the earlier reading are not shown again under the failed encoding.
        dialog.Control<QComboBox>("cbxSeparator")->setCurrentIndex(0);
        QVERIFY(dialog.PreviewEmpty());
    }

    void failedReadingLeavesThePreviewEmpty_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<bool>("hinted");

        // The 8-bit fixture read as UTF-8 fails with the hint. A missing file fails without it.
        QTest::newRow("accented 8-bit text read as UTF-8") << "fieldmap_cp1250.csv" << true << 1 << true;
        QTest::newRow("missing file") << "fieldmap_gone.csv" << false << 0 << false;
    }

    void failedReadingLeavesThePreviewEmpty()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, exists);
        QFETCH(int, codePage);
        QFETCH(bool, hinted);

        const QString path = exists ? Fixture(fixture) : FDir.filePath(fixture);
        TDialogDriver dialog(path, DefaultParams(1, codePage));
        dialog.Show();
        QList<MessageBox::Shown> shown;
        // Messages are collected across polls, because each TakeShown call empties the store.
        QVERIFY(QTest::qWaitFor([&] {
            shown += MessageBox::TakeShown();
            return !shown.isEmpty();
        }));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        const QString& text = shown[0].text;
        QCOMPARE(text.endsWith(kHint), hinted);
        QVERIFY2(text.size() > kHint.size(), qPrintable(text));
        // The error for a missing file names the file.
        if (!exists)
            QVERIFY2(text.contains(fixture), qPrintable(text));
        QVERIFY(dialog.PreviewEmpty());

        // The first reading is not repeated at later idle moments.
        QTest::qWait(50);
        QVERIFY(MessageBox::TakeShown().isEmpty());

        if (exists) {
            // Index 1 is the separator the dialog already has. The code page change to 0 rereads
            // the file, and the next line checks the result without waiting.
            dialog.Control<QComboBox>("cbxSeparator")->setCurrentIndex(1);
            dialog.Control<QComboBox>("cbxCodePage")->setCurrentIndex(0);
            QCOMPARE(dialog.Cell(2, 1), QStringLiteral("Účet Žluťoučký kůň"));
        }
    }

    void paramsComeBackAsShown_data()
    {
        QTest::addColumn<int>("sepIdx");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QList<int>>("given");
        QTest::addColumn<QList<int>>("back");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<int>("sepBack");
        QTest::addColumn<int>("codePageBack");

        QTest::newRow("every field in its own column") << 1 << 2 << 2 << 40 << QList<int>{1, 2, 3, 4, 5, 6, 7}
                                                       << QList<int>{1, 2, 3, 4, 5, 6, 7} << "ABCDEFG" << 1 << 2;
        // Name and Description both point at column B. Only Description keeps it, and Name is
        // given -1.
        QTest::newRow("Name and Description both on B: Description keeps it")
            << 0 << 0 << 0 << TCsvParamRec::kLastRowEnd << QList<int>{2, 2, -1, -1, -1, -1, 26}
            << QList<int>{-1, 2, -1, -1, -1, -1, 26} << "-B----Z" << 0 << 0;
        // Values outside the valid ranges come back as -1. This holds for separator -1, code page
        // 255, and the columns 0 and -5.
        QTest::newRow("no separator, unknown code page, no columns")
            << -1 << 255 << 0 << TCsvParamRec::kLastRowEnd << QList<int>{0, -1, 0, -5, 0, 0, 0}
            << QList<int>{-1, -1, -1, -1, -1, -1, -1} << "-------" << -1 << -1;
    }

    void paramsComeBackAsShown()
    {
        QFETCH(int, sepIdx);
        QFETCH(int, codePage);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QList<int>, given);
        QFETCH(QList<int>, back);
        QFETCH(QString, letters);
        QFETCH(int, sepBack);
        QFETCH(int, codePageBack);

        TCsvParamRec params = MakeParams(sepIdx, codePage, first, last,
                                         {given[0], given[1], given[2], given[3], given[4], given[5], given[6]});
        TDialogDriver dialog(Fixture(QStringLiteral("fieldmap_cp1250.csv")), params);
        // Builds the expected header of each of the 26 columns from the expected columns: the
        // field's name where a field lands, and empty elsewhere.
        QStringList headers(26);
        for (qsizetype i = 0; i < back.size(); ++i) {
            if (back[i] > 0)
                headers[back[i] - 1] = TFieldMapForm::kFieldNames[size_t(i)];
        }
        // The dialog is never shown here, so the headers and combo boxes are already set by
        // SetParams alone.
        for (int col = 1; col <= 26; ++col)
            QCOMPARE(dialog.Header(col), headers[col - 1]);
        QCOMPARE(dialog.Control<QComboBox>("cbxSeparator")->currentIndex(), sepBack);
        QCOMPARE(dialog.Control<QComboBox>("cbxCodePage")->currentIndex(), codePageBack);

        const TCsvParamRec got = dialog.Form->GetParams();
        QCOMPARE(ColumnsOf(got), back);
        QCOMPARE(LettersOf(got), letters);
        QCOMPARE(got.ColInts.SepIdx, sepBack);
        QCOMPARE(got.ColInts.CPIdx, codePageBack);
        QCOMPARE(got.FirstRow, first);
        QCOMPARE(got.LastRow, last);
        // The choices come back only as indexes in ColInts. Separator stays null and CodePage
        // stays the default, whatever the given record held.
        QVERIFY(got.Separator.isNull());
        QCOMPARE(got.CodePage, TCodePage::cpDefault);
    }

    void typedRowNumbers_data()
    {
        QTest::addColumn<QString>("startTyped");
        QTest::addColumn<QString>("endTyped");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("firstStr");
        QTest::addColumn<QString>("lastStr");

        QTest::newRow("empty: whole file") << ""
                                           << "" << 0 << TCsvParamRec::kLastRowEnd << ""
                                           << "";
        // A typed 0 gives 0 for both rows, but both come back as empty strings.
        QTest::newRow("zero comes back empty") << "0"
                                               << "0" << 0 << 0 << ""
                                               << "";
        QTest::newRow("start after end accepted") << "10"
                                                  << "3" << 10 << 3 << "10"
                                                  << "3";
        // Non-digits are dropped: "1x-2" gives 12 and "+7 " gives 7.
        QTest::newRow("only digits are taken") << "1x-2"
                                               << "+7 " << 12 << 7 << "12"
                                               << "7";
        // A number beyond the 32-bit range is treated as if nothing had been typed.
        QTest::newRow("too large for 32 bits") << "99999999999"
                                               << "2147483648" << 0 << TCsvParamRec::kLastRowEnd << ""
                                               << "";
        QTest::newRow("largest 32-bit number") << "2147483647"
                                               << "2147483646" << 2147483647 << 2147483646 << "2147483647"
                                               << "2147483646";
    }

    void typedRowNumbers()
    {
        QFETCH(QString, startTyped);
        QFETCH(QString, endTyped);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, firstStr);
        QFETCH(QString, lastStr);

        // Starts from rows 5 and 9, so each edit holds text that must be cleared before typing.
        TDialogDriver dialog(Fixture(QStringLiteral("fieldmap_cp1250.csv")), MakeParams(1, 0, 5, 9, {}));
        dialog.Show();
        for (auto [name, typed] : {std::pair{"edtStartRow", startTyped}, std::pair{"edtEndRow", endTyped}}) {
            auto* edit = dialog.Control<QLineEdit>(name);
            // Select all, then Delete, empties the edit, so the typed text is the whole content.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, typed);
        }
        const TCsvParamRec got = dialog.Form->GetParams();
        QCOMPARE(got.FirstRow, first);
        QCOMPARE(got.LastRow, last);
        QCOMPARE(got.FirstRowStr(), firstStr);
        QCOMPARE(got.LastRowStr(), lastStr);
    }

    void menuGivesEachFieldOneColumn()
    {
        TDialogDriver dialog(Fixture(QStringLiteral("fieldmap_cp1250.csv")), DefaultParams(1, 0));
        dialog.Show();
        QTRY_VERIFY(!dialog.PreviewEmpty());

        QVERIFY(dialog.Choose(1, 2, "pmiName"));
        QCOMPARE(dialog.Header(2), QStringLiteral("Name"));
        // Choosing Name for column D takes it away from column B. The row clicked does not matter.
        QVERIFY(dialog.Choose(3, 4, "pmiName"));
        QCOMPARE(dialog.Header(2), QString());
        QCOMPARE(dialog.Header(4), QStringLiteral("Name"));
        // A column that had a field loses it to the new one.
        QVERIFY(dialog.Choose(2, 4, "pmiDescription"));
        QCOMPARE(dialog.Header(4), QStringLiteral("Description"));
        QCOMPARE(ColumnsOf(dialog.Form->GetParams()), (QList<int>{-1, 4, -1, -1, -1, -1, -1}));
        // "(none)" on a column without a field changes nothing; on D it takes Description away.
        QVERIFY(dialog.Choose(1, 5, "pmiEmpty"));
        QCOMPARE(dialog.Header(4), QStringLiteral("Description"));
        QVERIFY(dialog.Choose(1, 4, "pmiEmpty"));
        QCOMPARE(ColumnsOf(dialog.Form->GetParams()), (QList<int>{-1, -1, -1, -1, -1, -1, -1}));

        // All seven, the last one on Z after scrolling right.
        const char* items[] = {"pmiName", "pmiDescription", "pmiNote", "pmiTags", "pmiAddress", "pmiLogin"};
        for (int i = 0; i < 6; ++i)
            QVERIFY(dialog.Choose(2, i + 1, items[i]));
        QVERIFY(dialog.Choose(18, 26, "pmiPassword"));
        const TCsvParamRec got = dialog.Form->GetParams();
        QCOMPARE(ColumnsOf(got), (QList<int>{1, 2, 3, 4, 5, 6, 26}));
        QCOMPARE(LettersOf(got), QStringLiteral("ABCDEFZ"));
        QCOMPARE(dialog.Header(26), QStringLiteral("Password"));
    }

    void menuOpensByKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }

    // The current cell's menu, opened and answered without the mouse; Enter
    // opens the menu rather than closing the dialog.
    void menuOpensByKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TDialogDriver dialog(Fixture(QStringLiteral("fieldmap_cp1250.csv")), DefaultParams(1, 0));
        dialog.Show();
        QTRY_VERIFY(!dialog.PreviewEmpty());
        QApplication::setActiveWindow(dialog.Form.get());
        dialog.Grid->setFocus();
        QTRY_VERIFY(dialog.Grid->hasFocus());
        // Starts at A1. Two Right keys make column C current, so the menu applies to column 3.
        dialog.Grid->setCurrentIndex(dialog.Grid->model()->index(0, 0));
        QTest::keyClick(dialog.Grid, Qt::Key_Right);
        QTest::keyClick(dialog.Grid, Qt::Key_Right);

        QTest::keyClick(dialog.Grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(dialog.Menu->isVisible());
        // P picks Password from the open menu, as the header check below confirms.
        QTest::keyClick(dialog.Menu, Qt::Key_P);
        QTRY_VERIFY(!dialog.Menu->isVisible());
        QCOMPARE(dialog.Header(3), QStringLiteral("Password"));
        QVERIFY(dialog.Form->isVisible());
        // The dialog stays open and its result is still 0, so the Enter key did not accept it.
        QCOMPARE(dialog.Form->result(), 0);
    }

    void menuTakesRowsFromLineNumbers()
    {
        TDialogDriver dialog(Fixture(QStringLiteral("fieldmap_cp1250.csv")), DefaultParams(1, 0));
        dialog.Show();
        QTRY_VERIFY(!dialog.PreviewEmpty());

        // Line 15 lies below the file's five lines: still clickable.
        QVERIFY(dialog.Choose(15, 3, "pmiStartRow"));
        QVERIFY(dialog.Choose(3, 1, "pmiEndRow"));
        QCOMPARE(dialog.Control<QLineEdit>("edtStartRow")->text(), QStringLiteral("15"));
        QCOMPARE(dialog.Control<QLineEdit>("edtEndRow")->text(), QStringLiteral("3"));
        const TCsvParamRec got = dialog.Form->GetParams();
        QCOMPARE(got.FirstRow, 15);
        QCOMPARE(got.LastRow, 3);
        QCOMPARE(ColumnsOf(got), (QList<int>{-1, -1, -1, -1, -1, -1, -1}));
    }

    void menuOpensOnlyOnLeftReleaseOverACell()
    {
        TDialogDriver dialog(Fixture(QStringLiteral("fieldmap_cp1250.csv")), DefaultParams(1, 0));
        dialog.Show();
        QTRY_VERIFY(!dialog.PreviewEmpty());

        // Right and middle clicks must not open the menu, and neither must left clicks on either
        // header.
        dialog.Click(2, 2, Qt::RightButton);
        dialog.Click(2, 2, Qt::MiddleButton);
        QTest::mouseClick(dialog.Grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(dialog.Grid->columnViewportPosition(1) + 5, 5));
        QTest::mouseClick(dialog.Grid->verticalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        // Gives a menu that might open late a moment to appear before the check.
        QTest::qWait(20);
        QVERIFY(!dialog.Menu->isVisible());

        dialog.Click(1, 1);
        QTRY_VERIFY(dialog.Menu->isVisible());
        // A release while the menu is open neither moves the cell nor opens another menu.
        dialog.Release(4, 3);
        // The current cell stays at A1, where the menu was opened.
        QCOMPARE(dialog.Grid->currentIndex(), dialog.Grid->model()->index(0, 0));
        QVERIFY(dialog.Menu->isVisible());
        QTest::keyClick(dialog.Menu, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.Menu->isVisible());

        // Once it is closed without a choice, the next release opens it again.
        dialog.Click(4, 3);
        QTRY_VERIFY(dialog.Menu->isVisible());
        QCOMPARE(dialog.Grid->currentIndex(), dialog.Grid->model()->index(3, 2));
        QTest::keyClick(dialog.Menu, Qt::Key_Escape);
        QTRY_VERIFY(!dialog.Menu->isVisible());
        // Closing the menu with Esc maps no field to any column.
        for (int col = 1; col <= 26; ++col)
            QCOMPARE(dialog.Header(col), QString());
    }

    void closingDecidesTheResult_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");

        QTest::newRow("Enter presses OK") << "enter" << int(QDialog::Accepted);
        QTest::newRow("OK") << "ok" << int(QDialog::Accepted);
        QTest::newRow("Cancel") << "cancel" << int(QDialog::Rejected);
        QTest::newRow("Esc") << "esc" << int(QDialog::Rejected);
        QTest::newRow("close box") << "close" << int(QDialog::Rejected);
    }

    void closingDecidesTheResult()
    {
        QFETCH(QString, how);
        QFETCH(int, result);

        TDialogDriver dialog(Fixture(QStringLiteral("fieldmap_cp1250.csv")), DefaultParams(1, 0));
        dialog.Show();
        auto* edit = dialog.Control<QLineEdit>("edtStartRow");
        edit->setFocus();
        // Sets -1 so the check shows the result the close itself set. Rejected is 0, the same as a
        // fresh dialog's result.
        dialog.Form->setResult(-1);
        if (how == "enter")
            QTest::keyClick(edit, Qt::Key_Return);
        else if (how == "ok")
            QTest::mouseClick(dialog.Control<QPushButton>("btnOK"), Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(dialog.Control<QPushButton>("btnCancel"), Qt::LeftButton);
        else if (how == "esc")
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            dialog.Form->close();
        QTRY_VERIFY(!dialog.Form->isVisible());
        QCOMPARE(dialog.Form->result(), result);
    }
};

QTEST_MAIN(FieldMapsTest)
#include "FieldMapsTest.moc"
