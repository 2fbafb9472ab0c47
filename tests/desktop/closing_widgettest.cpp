// Closing documents and quitting: closing a window, Close All and quitting ask about each
// modified document, and Save, Discard and Cancel do what they say.
#include "documentwindow.h"
#include "commands.h"
#include "desktoptesting.h"
#include "mainwindow.h"
#include "document.h"
#include "expressiontreeview.h"
#include "pictureview.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QTest>

namespace {

using Choice = UiServices::SaveChoice;

// Doubles as the baseline for a file that was left alone: a test writes this text, then compares
// the bytes on disk with it to tell whether closing saved the document.
const QByteArray kDefaultText = "rgb[X[],Y[],BW[-1.000000]]";

// An empty path and a file that can't be opened both give an empty array. A document that has no
// file yet therefore reads as empty before closing, and a first save shows up as a plain
// difference between before and after.
QByteArray Contents(const QString& path)
{
    if (path.isEmpty())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How a test closes a document: the window's close button, or File Close.
enum class Closer { Window, Command };

// Queue the answers in desktop.ui before calling this, because the question about a modified
// document is asked and answered during the call. Where the close goes through, doc must not be
// used afterwards: the document goes with its window.
void Close(Desktop& desktop, Document& doc, Closer closer)
{
    DocumentWindow* frame = desktop.Window().WindowOf(doc);
    if (closer == Closer::Window) {
        frame->close();
    } else {
        // The command carries no document, so the window has to be the active one first; otherwise
        // File Close could act on another document.
        desktop.Window().MdiArea()->setActiveSubWindow(frame);
        desktop.Window().Trigger(command::kClose);
    }
}

} // namespace

// QTest stores column values by meta-type, so addColumn and QFETCH need both enums declared. The
// macro must stand at global scope, outside the unnamed namespace, and before the first use in the
// class.
Q_DECLARE_METATYPE(Choice)
Q_DECLARE_METATYPE(Closer)

class ClosingTest : public QObject {
    Q_OBJECT
private slots:
    void closeAllAsksAboutEachModifiedDocument_data()
    {
        QTest::addColumn<QList<Choice>>("answers");   // for the two modified documents, in order
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("closed");
        // Tells whether the file behind the first modified document has new contents afterwards.
        QTest::addColumn<bool>("firstWritten");

        QTest::addRow("discard both") << QList<Choice>{Choice::Discard, Choice::Discard} << 2 << true << false;
        QTest::addRow("save the first, discard the second")
            << QList<Choice>{Choice::Save, Choice::Discard} << 2 << true << true;
        // The first document's Discard must not take effect on its own: after Discard, Cancel all
        // three documents are still open. Closing therefore waits until every question has been
        // answered.
        QTest::addRow("cancel at the second keeps all open")
            << QList<Choice>{Choice::Discard, Choice::Cancel} << 2 << false << false;
        // A single answer is enough here, since the expected count of 1 means the second document
        // is not asked about.
        QTest::addRow("cancel at the first asks no more") << QList<Choice>{Choice::Cancel} << 1 << false << false;
    }

    void closeAllAsksAboutEachModifiedDocument()
    {
        QFETCH(QList<Choice>, answers);
        QFETCH(int, questions);
        QFETCH(bool, closed);
        QFETCH(bool, firstWritten);
        Desktop desktop;
        MainWindow& frame = desktop.Window();
        // An unmodified new document, a modified one opened from a file, a new random one.
        const QString path = desktop.WriteFile(QStringLiteral("old.tesu"), kDefaultText);
        Document* opened = frame.OpenDocumentFile(path);
        QVERIFY(opened);
        // Generate Random works in the active window, which is the document just opened, so that
        // document becomes modified while keeping its file path.
        frame.Trigger(command::kGenerateRandom);
        QVERIFY(opened->IsModified());
        // Copied now because the document no longer exists after Close All in the rows that close.
        const QString openedTitle = opened->Title();
        frame.Trigger(command::kNewRandom);
        // Three documents but at most two questions: the start-up document is unmodified and is
        // passed over without one.
        QCOMPARE(frame.Documents().size(), std::size_t(3));
        for (Choice answer : answers)
            desktop.ui.saveAnswers.push_back(answer);

        frame.Trigger(command::kCloseAll);
        // This comparison also guards the next line. QCOMPARE leaves the test on a mismatch, and
        // each row expects at least one question, so front() has an element to return.
        QCOMPARE(int(desktop.ui.saveQuestions.size()), questions);
        QCOMPARE(desktop.ui.saveQuestions.front(), openedTitle);
        QCOMPARE(frame.Documents().empty(), closed);
        QCOMPARE(frame.MdiArea()->subWindowList().isEmpty(), closed);
        if (!closed)
            QCOMPARE(frame.Documents().size(), std::size_t(3));
        // Save writes to the path the document was opened from, so no file answer is queued. The
        // random expression replaces the default text there, while Discard and Cancel leave the
        // bytes as they were.
        QCOMPARE(Contents(path) != kDefaultText, firstWritten);
        QCOMPARE(frame.ShowsDocumentMenus(), !closed);
    }

    // A window closed by its close box leaves the area as it closes: the commands and menus
    // follow at once, its history leaves Undo, and the window and its document go.
    void closingTheLastWindowByItsCloseBox()
    {
        Desktop desktop;
        MainWindow& frame = desktop.Window();
        frame.Trigger(command::kGenerateRandom);
        QVERIFY(frame.Action(command::kUndo)->isEnabled());
        // QPointer turns null when its object is destroyed, which lets the test watch the window
        // and the document go without touching freed memory.
        QPointer<DocumentWindow> window = desktop.ActiveWindow();
        QPointer<Document> document = &window->GetDocument();
        desktop.ui.saveAnswers.push_back(Choice::Discard);
        QVERIFY(window->close());
        QCOMPARE(desktop.ui.saveQuestions.size(), std::size_t(1));
        // These checks come before the event loop is allowed to run, so they hold only if the main
        // window updates itself during close() and not when the window is later deleted.
        QVERIFY(frame.Documents().empty());
        QVERIFY(!frame.ShowsDocumentMenus());
        QVERIFY(!frame.Action(command::kUndo)->isEnabled());
        QCOMPARE(frame.windowTitle(), QStringLiteral("Tesu"));
        // The window's deletion may wait for the event loop, so this polls. The document is then
        // checked without polling: it has to be gone by the time its window is.
        QTRY_VERIFY(window.isNull());
        QVERIFY(document.isNull());
    }

    // Wherever the focus is in a window that goes (its picture, its tree), the commands that
    // follow the focus find the next window or none, never the going window's views.
    void closingWhereverTheFocusIs_data()
    {
        QTest::addColumn<bool>("inPicture");
        QTest::addColumn<Closer>("closer");
        QTest::addColumn<bool>("another");
        // Two places of focus, two ways to close and two window counts give 2 x 2 x 2 = 8 rows,
        // with names such as "picture, close box, alone".
        for (bool inPicture : {true, false})
            for (Closer closer : {Closer::Window, Closer::Command})
                for (bool another : {false, true})
                    QTest::addRow("%s, %s, %s", inPicture ? "picture" : "tree",
                                  closer == Closer::Window ? "close box" : "Close", another ? "another window" : "alone")
                        << inPicture << closer << another;
    }

    void closingWhereverTheFocusIs()
    {
        QFETCH(bool, inPicture);
        QFETCH(Closer, closer);
        QFETCH(bool, another);
        Desktop desktop;
        MainWindow& frame = desktop.Window();
        frame.show();
        // A widget has keyboard focus only inside the active window, so without this wait the
        // hasFocus() check below could fail.
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        if (another)
            frame.Trigger(command::kNewRandom);
        // With another window, this is the new random document's window, and the start-up document
        // is the one left over.
        DocumentWindow* window = desktop.ActiveWindow();
        // The two views are different classes with no common type for the conditional operator;
        // casting one to QWidget lets the other convert.
        QWidget* focus = inPicture ? static_cast<QWidget*>(window->GetPictureView()) : window->TreeView();
        focus->setFocus();
        QVERIFY(focus->hasFocus());
        QPointer<DocumentWindow> going = window;
        Close(desktop, window->GetDocument(), closer);
        QCOMPARE(frame.Documents().size(), std::size_t(another ? 1 : 0));
        QTRY_VERIFY(going.isNull());
        // Asked after the window is really destroyed, so a command still holding one of its views
        // would be using a dead object here. Save is enabled exactly when another document
        // remains.
        QCOMPARE(frame.ShowsDocumentMenus(), another);
        QCOMPARE(frame.Action(command::kSave)->isEnabled(), another);
    }

    // Close All enters the open label edits of every window before it asks about any: a text
    // that is refused stops it before a question, and stays open for correction where it was
    // typed, though another window is the one that would be asked about first.
    void closeAllEntersEveryOpenEditBeforeAsking()
    {
        Desktop desktop;
        MainWindow& frame = desktop.Window();
        frame.resize(1000, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // The start-up document becomes the modified one; the document added next stays unmodified
        // and holds the open edit. Close All thus has a question it could ask about one window
        // while the edit is in the other.
        Document* first = frame.ActiveDocument();
        frame.Trigger(command::kGenerateRandom);
        QVERIFY(first->IsModified());
        frame.Trigger(command::kNew);
        ExpressionTreeView& tree = *desktop.ActiveWindow()->TreeView();
        tree.setFocus();
        tree.setCurrentIndex(tree.model()->index(0, 0));
        tree.EditNode();
        QVERIFY(tree.LabelEditor());
        // Setting the text does not commit it, so the editor is still open when Close All runs.
        // Labels are case-sensitive here: "sin" is a valid name, but "Sin" is refused.
        tree.LabelEditor()->setText(QStringLiteral("Sin"));

        frame.Trigger(command::kCloseAll);
        QVERIFY(desktop.ui.saveQuestions.empty());
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QVERIFY(desktop.ui.messages.front().text.startsWith(QStringLiteral("Not accepted")));
        QCOMPARE(frame.Documents().size(), std::size_t(2));
        QVERIFY(tree.IsEditingLabel());
        QCOMPARE(tree.LabelEditor()->text(), QStringLiteral("Sin"));
    }

    void closingAModifiedDocument_data()
    {
        QTest::addColumn<Closer>("closer");
        QTest::addColumn<bool>("saved");          // saved once before it was changed
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<QString>("fileAnswer");  // the Save As answer, if one is asked
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");

        for (Closer closer : {Closer::Window, Closer::Command}) {
            const char* how = closer == Closer::Window ? "window" : "command";
            QTest::addRow("%s: save, never saved", how) << closer << false << Choice::Save << "new.tesu" << true << true;
            // An empty file answer stands for a Save As that gives no name. The save then doesn't
            // happen, and the document must stay open and modified instead of being lost.
            QTest::addRow("%s: save, never saved, name refused", how) << closer << false << Choice::Save << "" << false << false;
            QTest::addRow("%s: save, saved before", how) << closer << true << Choice::Save << "" << true << true;
            QTest::addRow("%s: discard", how) << closer << true << Choice::Discard << "" << true << false;
            QTest::addRow("%s: cancel", how) << closer << true << Choice::Cancel << "" << false << false;
        }
    }

    void closingAModifiedDocument()
    {
        QFETCH(Closer, closer);
        QFETCH(bool, saved);
        QFETCH(Choice, choice);
        QFETCH(QString, fileAnswer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        Desktop desktop;
        MainWindow& frame = desktop.Window();
        Document* doc = frame.ActiveDocument();
        QString path;
        if (saved) {
            path = desktop.WriteFile(QStringLiteral("old.tesu"), kDefaultText);
            // Closes the unmodified start-up document without a question, so that the opened file
            // is the only document and an empty document list later means that this one closed.
            frame.Trigger(command::kCloseAll);
            doc = frame.OpenDocumentFile(path);
            QVERIFY(doc);
        } else if (!fileAnswer.isEmpty()) {
            // The file doesn't exist yet; the path is set so that its contents can be compared
            // before and after. In the refused row the path stays empty and both readings are
            // empty.
            path = desktop.Path(fileAnswer);
        }
        frame.Trigger(command::kGenerateRandom);
        QVERIFY(doc->IsModified());
        const QByteArray before = Contents(path);
        const QString title = doc->Title();
        QPointer<DocumentWindow> window = frame.WindowOf(*doc);
        desktop.ui.saveAnswers.push_back(choice);
        // An answer is queued in every row, even where no Save As is expected. The count of file
        // questions below shows whether it was asked for.
        desktop.ui.fileAnswers.push_back(fileAnswer.isEmpty() ? QString() : path);

        Close(desktop, *doc, closer);
        // Comparing the whole list checks both that exactly one question was asked and that it
        // named this document.
        QCOMPARE(desktop.ui.saveQuestions, std::vector<QString>{title});
        QCOMPARE(frame.Documents().empty(), closed);
        // Polls until the window is deleted where it should close; where it should stay, the
        // comparison holds at once.
        QTRY_COMPARE(window.isNull(), closed);
        // Save As is asked only for a document that has no file yet.
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(choice == Choice::Save && !saved ? 1 : 0));
        const QByteArray after = Contents(path);
        QCOMPARE(after != before, written);
        if (written)
            QVERIFY(after.startsWith("rgb[") || after.contains('['));
        // The document may be read only in this branch, since in the other rows it has been
        // destroyed. A refused name or Cancel must leave it marked as modified.
        if (!closed)
            QVERIFY(doc->IsModified());
        QVERIFY(desktop.ui.messages.empty());
    }

    void closingAnUnmodifiedDocumentDoesNotAsk()
    {
        Desktop desktop;
        QPointer<DocumentWindow> window = desktop.ActiveWindow();
        QVERIFY(window->close());
        QVERIFY(desktop.ui.saveQuestions.empty());
        QVERIFY(desktop.Window().Documents().empty());
        QTRY_VERIFY(window.isNull());
    }

    void quitting_data()
    {
        QTest::addColumn<QList<Choice>>("choices");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("quits");
        // Counts files and not which document went where, as each save takes the next queued name.
        QTest::addColumn<int>("filesWritten");

        QTest::newRow("discard both") << QList<Choice>{Choice::Discard, Choice::Discard} << 2 << true << 0;
        QTest::newRow("save both") << QList<Choice>{Choice::Save, Choice::Save} << 2 << true << 2;
        QTest::newRow("save one, discard one") << QList<Choice>{Choice::Save, Choice::Discard} << 2 << true << 1;
        QTest::newRow("cancel at the first") << QList<Choice>{Choice::Cancel} << 1 << false << 0;
        // As with Close All, the Discard given for the first document must not close it once the
        // second question is cancelled.
        QTest::newRow("cancel at the second") << QList<Choice>{Choice::Discard, Choice::Cancel} << 2 << false << 0;
    }

    void quitting()
    {
        QFETCH(QList<Choice>, choices);
        QFETCH(int, asked);
        QFETCH(bool, quits);
        QFETCH(int, filesWritten);
        Desktop desktop;
        MainWindow& frame = desktop.Window();
        // An unmodified document, then two modified ones.
        frame.Trigger(command::kNewRandom);
        frame.Trigger(command::kNewRandom);
        // A copy of the list, in the order of creation: index 0 is the unmodified document and 1
        // and 2 are the random ones. The titles are read now because the pointers dangle after a
        // successful quit.
        const std::vector<Document*> docs = frame.Documents();
        QCOMPARE(docs.size(), std::size_t(3));
        const QString firstTitle = docs[1]->Title();
        const QString secondTitle = docs[2]->Title();
        for (Choice choice : choices)
            desktop.ui.saveAnswers.push_back(choice);
        // Neither random document has a file, so each Save goes on to ask for a name. "Save one,
        // discard one" uses only the first of these.
        desktop.ui.fileAnswers = {desktop.Path(QStringLiteral("first.tesu")), desktop.Path(QStringLiteral("second.tesu"))};

        // close() returns whether the close was accepted, so a Cancel shows up as false.
        const bool closed = frame.close();
        QCOMPARE(closed, quits);
        QCOMPARE(int(desktop.ui.saveQuestions.size()), asked);
        QCOMPARE(desktop.ui.saveQuestions.front(), firstTitle);
        if (asked == 2)
            QCOMPARE(desktop.ui.saveQuestions.back(), secondTitle);
        int written = 0;
        // Each existence test adds 0 or 1, giving a total from 0 to 2.
        for (const char* name : {"first.tesu", "second.tesu"})
            written += QFileInfo::exists(desktop.Path(QString::fromLatin1(name)));
        QCOMPARE(written, filesWritten);
        if (quits) {
            QVERIFY(frame.Documents().empty());
        } else {
            // Cancel keeps every document and the program.
            QCOMPARE(frame.Documents().size(), std::size_t(3));
            QCOMPARE(frame.MdiArea()->subWindowList().size(), 3);
        }
    }

    // Exit is quitting: it asks as closing the main window does.
    void exitCommandAsks()
    {
        Desktop desktop;
        MainWindow& frame = desktop.Window();
        // The window has to be shown first, because its visibility is what tells afterwards
        // whether the program quit.
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.Trigger(command::kGenerateRandom);
        desktop.ui.saveAnswers.push_back(Choice::Cancel);
        frame.Trigger(command::kExit);
        QCOMPARE(desktop.ui.saveQuestions.size(), std::size_t(1));
        QVERIFY(frame.isVisible());
        QCOMPARE(frame.Documents().size(), std::size_t(1));
        // The document is still modified after the Cancel, so the second Exit asks again and needs
        // an answer of its own.
        desktop.ui.saveAnswers.push_back(Choice::Discard);
        frame.Trigger(command::kExit);
        QVERIFY(!frame.isVisible());
        QVERIFY(frame.Documents().empty());
    }
};

// Supplies main() with a QApplication and runs the private slots, pairing each test with its _data
// function. As the class is declared in this source file, its moc output has to be included after
// it.
QTEST_MAIN(ClosingTest)
#include "closing_widgettest.moc"
