// A document: how it starts, its files, its undo history and a modified mark that follows the
// expression through saves and undo.
#include "document.h"
#include "fakeappcontext.h"
#include "textarchive.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives the document's expression as file text, with numbers at six decimals (-1 reads
// "-1.000000"). The cast is needed because writing takes a non-const expression and the flag below
// has to be set.
QString Text(const Document& document)
{
    Expression& expression = const_cast<Expression&>(document.Tree());
    TextArchiveWriter writer(std::string{});
    // The flag belongs to the expression and would carry over from an earlier write, so it is
    // cleared to make repeated calls start alike.
    expression.m_pictureFileWritten = false;
    expression.Write(writer, expression.GetRoot());
    return QString::fromStdString(writer.Text());
}

// Reads text into a new expression made by the document, and gives null when the text cannot be
// read. The tests hand the result straight to ChangeExpression, so the text must be valid.
std::shared_ptr<Expression> Parse(const Document& document, const char* text)
{
    auto expression = document.NewExpression();
    TextArchiveReader reader(text, std::string{});
    return expression->Read(reader, expression->ResetPool()) ? expression : nullptr;
}

// A file that cannot be opened reads as empty, so a save that wrote nothing fails the comparison
// with the expected contents.
QByteArray FileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test declares its FakeAppContext before the documents built on it, so that it is destroyed
// after them. The messages a document shows are collected in app.ui.messages, where the tests
// count and read them.
class DocumentTest : public QObject {
    Q_OBJECT
private slots:
    // Only the default start is unmodified. A random start and a start from a branch hold
    // something no file has yet, so they are marked at once, without any entry in the undo
    // history.
    void startsAndTheirModifiedMark()
    {
        FakeAppContext app;
        Document plain(app);
        QVERIFY(plain.StartDefault());
        QCOMPARE(Text(plain), QStringLiteral("rgb[X[],Y[],BW[-1.000000]]"));
        QVERIFY(!plain.IsModified());
        QVERIFY(plain.Title().startsWith(QLatin1String("Tesu")));

        Document random(app);
        QVERIFY(random.StartRandom());
        QVERIFY(random.IsModified());
        QCOMPARE(random.UndoStack()->count(), 0);

        Document branch(app);
        // Child 1 of rgb[X[],Y[],BW[-1]] is Y[], which becomes the whole expression of the new
        // document.
        branch.StartFromBranch(plain.Tree().GetRoot()->child[1]);
        QCOMPARE(Text(branch), QStringLiteral("Y[]"));
        QVERIFY(branch.IsModified());
        QVERIFY(plain.Title() != random.Title() && random.Title() != branch.Title());
    }

    // The mark is on exactly when the expression differs from the one saved: undo past a
    // save turns it on, undo back to the save turns it off.
    void modifiedMarkFollowsSavesAndUndo()
    {
        FakeAppContext app;
        QTemporaryDir dir;
        Document document(app);
        QVERIFY(document.StartDefault());
        // Counts flips of the mark, not steps. The second change, the second undo and the first
        // redo leave the mark as it was and signal nothing, so the seven steps from here to the
        // last redo give four signals.
        QSignalSpy marks(&document, &Document::modificationChanged);
        document.ChangeExpression(Parse(document, "sin[X[]]"), QStringLiteral("one"));
        QVERIFY(document.IsModified());
        document.ChangeExpression(Parse(document, "cos[X[]]"), QStringLiteral("two"));
        QVERIFY(document.Save(dir.filePath(QStringLiteral("a.tesu"))));
        QVERIFY(!document.IsModified());
        QCOMPARE(document.Title(), QStringLiteral("a.tesu"));
        QCOMPARE(FileText(document.FilePath()), QByteArray("cos[X[]]"));

        document.UndoStack()->undo();
        QCOMPARE(Text(document), QStringLiteral("sin[X[]]"));
        QVERIFY(document.IsModified());
        // This goes back to the start expression, which was unmodified before the save but now
        // differs from the file.
        document.UndoStack()->undo();
        QVERIFY(document.IsModified());
        document.UndoStack()->redo();
        document.UndoStack()->redo();
        QCOMPARE(Text(document), QStringLiteral("cos[X[]]"));
        QVERIFY(!document.IsModified());
        QCOMPARE(marks.count(), 4);   // on, off, on, off

        // A random document is worth saving before any edit, also after undoing its edits.
        Document random(app);
        QVERIFY(random.StartRandom());
        random.ChangeExpression(Parse(random, "X[]"), QStringLiteral("x"));
        random.UndoStack()->undo();
        QVERIFY(random.IsModified());
        QVERIFY(random.Save(dir.filePath(QStringLiteral("r.tesu"))));
        QVERIFY(!random.IsModified());
    }

    // The slots read the document while the signal is being sent, so the texts show that
    // aboutToChange comes with the old expression still in place and expressionChanged with the
    // new one. Undo sends the same pair.
    void changesAreAnnouncedInOrder()
    {
        FakeAppContext app;
        Document document(app);
        QVERIFY(document.StartDefault());
        QStringList heard;
        connect(&document, &Document::aboutToChange, this, [&] { heard << "about to change: " + Text(document); });
        connect(&document, &Document::expressionChanged, this, [&] { heard << "changed: " + Text(document); });
        document.ChangeExpression(Parse(document, "sin[X[]]"), QStringLiteral("edit"), {}, {0});
        // The fallback {9} equals no path expected here, so a document without a focus fails the
        // comparison instead of passing by chance.
        QCOMPARE(document.Focus().value_or(NodePath{9}), (NodePath{0}));
        document.UndoStack()->undo();
        QCOMPARE(heard, (QStringList{"about to change: rgb[X[],Y[],BW[-1.000000]]", "changed: sin[X[]]",
                                     "about to change: sin[X[]]", "changed: rgb[X[],Y[],BW[-1.000000]]"}));
    }

    void aFileThatCannotBeReadIsRefusedWithItsReason()
    {
        FakeAppContext app;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.tesu"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("plus[X[],");
        // Closing flushes the text to disk; otherwise Open could find an empty file.
        file.close();
        Document document(app);
        QVERIFY(!document.Open(path));
        QCOMPARE(app.ui.messages.size(), std::size_t(1));
        QVERIFY(app.ui.messages[0].text.startsWith(QLatin1String("Error loading TESU function\n\n")));
        // A missing file is refused with a message too, which makes the second one.
        QVERIFY(!document.Open(dir.filePath(QStringLiteral("missing.tesu"))));
        QCOMPARE(app.ui.messages.size(), std::size_t(2));
    }

    // A file that is no expression, or a tree that cannot be calculated, is refused with a
    // reason in printable text, rather than opened as a picture that never comes.
    void refusedFilesSayWhyInPrintableText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // The length is given because the bytes contain zeros, at which a QByteArray made from a
        // plain C string would end: 8 bytes of signature, 4 of length and 4 of "IHDR" make 16.
        QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                             << QStringLiteral("\"picture.tesu\" is a picture of type PNG that carries no Tesu expression");
        QTest::newRow("binary") << QByteArray("\x01\x02\x1a\x00", 4)
                                << QStringLiteral("\"picture.tesu\" is not a Tesu expression file: binary data, not text "
                                                  "(byte 0x01) (at character 1)");
        QTest::newRow("missing argument") << QByteArray("plus[X[]]")
                                          << QStringLiteral("plus needs 2 arguments (at character 1)");
        // The position is that of the node lacking an argument, counted from 1: "rgb[" takes
        // characters 1 to 4, "X[]," 5 to 8 and "Y[]," 9 to 12, so "if" starts at 13.
        QTest::newRow("missing argument deeper") << QByteArray("rgb[X[],Y[],if[X[],Y[]]]")
                                                 << QStringLiteral("if needs 3 arguments (at character 13)");
        // The single byte 0xE9 is not valid UTF-8, so the message spells it out as \xE9 to stay
        // printable.
        QTest::newRow("Latin-1 name") << QByteArray("caf\xE9[X[]]")
                                      << QStringLiteral("unknown node name \"caf\\xE9\" (at character 1)");
    }

    void refusedFilesSayWhyInPrintableText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        FakeAppContext app;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.tesu"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        Document document(app);
        QVERIFY(!document.Open(path));
        QCOMPARE(app.ui.messages.size(), std::size_t(1));
        const QString text = app.ui.messages[0].text;
        // The whole message is compared: a heading, the path and then the reason, so a change in
        // the wording of any part shows here.
        QCOMPARE(text, QStringLiteral("Error loading TESU function\n\n%1:\n%2").arg(path, reason));
        for (const QChar c : text)
            QVERIFY2(c.isPrint() || c == QLatin1Char('\n'), qPrintable(QString::number(c.unicode(), 16)));
    }

    // The folder does not exist, so the save must fail. The document then stays modified and does
    // not take over the path.
    void aFailedSaveKeepsTheFileAndTheMark()
    {
        FakeAppContext app;
        QTemporaryDir dir;
        Document document(app);
        QVERIFY(document.StartDefault());
        document.ChangeExpression(Parse(document, "X[]"), QStringLiteral("x"));
        QVERIFY(!document.Save(dir.filePath(QStringLiteral("no/such/folder/a.tesu"))));
        QVERIFY(document.IsModified());
        QVERIFY(document.FilePath().isEmpty());
        QCOMPARE(app.ui.messages.size(), std::size_t(1));
    }

    // The history keeps at most a bounded number of nodes however large the trees; what it
    // keeps still undoes, and the saved state is still known.
    void historyIsBoundedByItsNodes()
    {
        FakeAppContext app;
        QTemporaryDir dir;
        Document document(app);
        QVERIFY(document.StartDefault());
        // Trees of 65535 nodes: the bound of a million holds fifteen of them.
        auto Large = [&](int variant) {
            // Each round turns n nodes into 2n + 1, so fifteen rounds make 65535 out of one leaf,
            // and the sin or cos around them adds one more. Sixteen such trees come to 1048576,
            // past the million, hence the limit of fewer than 16 steps below.
            std::string text = "X[]";
            for (int depth = 0; depth < 15; ++depth)
                text = std::string(depth % 2 ? "plus[" : "max[") + text + "," + text + "]";
            // sin and cos alternate, so neighbouring steps differ and each undo has to change the
            // text.
            text = std::string(variant % 2 ? "sin[" : "cos[") + text + "]";
            return Parse(document, text.c_str());
        };
        for (int step = 0; step < 10; ++step)
            document.ChangeExpression(Large(step), QStringLiteral("step %1").arg(step));
        // Saved after step 9, with thirty more steps to follow: far more than the history holds,
        // so the saved state is pushed out of it.
        QVERIFY(document.Save(dir.filePath(QStringLiteral("large.tesu"))));
        for (int step = 10; step < 40; ++step)
            document.ChangeExpression(Large(step), QStringLiteral("step %1").arg(step));
        const int kept = document.UndoStack()->count();
        QVERIFY2(kept > 0 && kept < 16, qPrintable(QString::number(kept)));
        QVERIFY(document.IsModified());
        // Undo all that is kept: every step still works, and the saved state was dropped, so
        // the mark stays on.
        while (document.UndoStack()->canUndo()) {
            const QString before = Text(document);
            document.UndoStack()->undo();
            QVERIFY(Text(document) != before);
            QVERIFY(document.IsModified());
        }
        // The kept steps are the newest of the forty, so the oldest of them is number 40 - kept:
        // with 15 kept, "step 25".
        QCOMPARE(document.UndoStack()->text(0), QStringLiteral("step %1").arg(40 - kept));
    }

    // The opposite case to the test before: the oldest steps are dropped, but the saved state is
    // recent enough to stay. Dropping entries shifts the positions in the history, and the saved
    // one must still be recognised.
    void historyKeepsItsSavedStateWhenTrimmed()
    {
        FakeAppContext app;
        QTemporaryDir dir;
        Document document(app);
        QVERIFY(document.StartDefault());
        std::string text = "X[]";
        for (int depth = 0; depth < 16; ++depth)
            text = "max[" + text + "," + text + "]";   // 131071 nodes
        for (int step = 0; step < 9; ++step) {
            const std::string variant = (step % 2 ? "sin[" : "cos[") + text + "]";
            document.ChangeExpression(Parse(document, variant.c_str()), QStringLiteral("step"));
            // Saved after step 6, with steps 7 and 8 to follow, so exactly two undos lead back to
            // the saved state.
            if (step == 6)
                QVERIFY(document.Save(dir.filePath(QStringLiteral("a.tesu"))));
        }
        // Nine steps were made, so a smaller count shows that the history really was trimmed;
        // without that the test would prove nothing.
        QVERIFY(document.UndoStack()->count() < 9);
        QVERIFY(document.IsModified());
        document.UndoStack()->undo();
        document.UndoStack()->undo();
        QVERIFY(!document.IsModified());
    }
};

QTEST_MAIN(DocumentTest)
#include "document_qttest.moc"
