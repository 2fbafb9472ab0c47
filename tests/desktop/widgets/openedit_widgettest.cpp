// The label editor and the commands around it: after an edit the keyboard stays on the edited
// node in the tree; Tab moves the editor on; and every command that reads or replaces the
// document first ends an open edit as Return would, a refused text stopping the command.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "settingsstore.h"
#include "treetesting.h"

#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <memory>

namespace {

void SmallPictures(SettingsStore& store)
{
    store.WriteInt("Display", "DisplayX", 24);
    store.WriteInt("Display", "DisplayY", 16);
    store.WriteInt("Tree", "ThumbSize", 8);
}

// Opens the editor on a row and types `text` without entering it.
QLineEdit* TypeWithoutEntering(ExpressionTreeView& tree, const QString& path, const QString& text)
{
    tree.setFocus();
    tree.setCurrentIndex(ItemAt(tree, path));
    tree.EditNode();
    QLineEdit* editor = tree.LabelEditor();
    if (editor)
        editor->setText(text);
    return editor;
}

QString FileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class OpenEditTest : public QObject {
    Q_OBJECT
private slots:
    // After Return the tree keeps the focus on the edited node: Del, F2, the arrows and Copy
    // act on the tree, not on the picture.
    void theFocusStaysOnTheEditedNode()
    {
        Desktop desktop(SmallPictures);
        MainWindow& main = desktop.Window();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QVERIFY(desktop.WaitForViews());
        ExpressionTreeView& tree = *desktop.ActiveWindow()->TreeView();
        Document& doc = desktop.ActiveWindow()->GetDocument();
        QVERIFY(doc.GenerateRandom());
        tree.setFocus();
        QVERIFY(QTest::qWaitFor([&] { return tree.hasFocus(); }, 2000));
        const QModelIndex root = ItemAt(tree, QString());
        // A label other than the random root's own.
        const QString label = root.data().toString() == QLatin1String("sin") ? QStringLiteral("cos") : QStringLiteral("sin");
        QVERIFY(EditLabel(tree, root, label));
        QCOMPARE(ItemAt(tree, QString()).data().toString(), label);
        QVERIFY(QTest::qWaitFor([&] { return tree.hasFocus(); }, 2000));
        QCOMPARE(tree.currentIndex(), ItemAt(tree, QString()));
        QCOMPARE(doc.UndoStack()->count(), 2);
        // The next key goes to the tree: F2 opens the editor on the same node again.
        QTest::keyClick(&tree, Qt::Key_F2);
        QVERIFY(tree.IsEditingLabel());
        QCOMPARE(tree.LabelEditor()->text(), label);
        QTest::keyClick(tree.LabelEditor(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !tree.IsEditingLabel() && tree.hasFocus(); }, 2000));
        // Copy copies the branch, not the picture.
        main.Trigger(command::kCopy);
        QVERIFY(desktop.ui.ClipboardData() && desktop.ui.ClipboardData()->text().startsWith(label + QLatin1Char('[')));
    }

    // The row's thumbnail arriving while the user types leaves the typed text as it is.
    void thumbnailsArrivingKeepTheTypedText()
    {
        Desktop desktop(SmallPictures);
        MainWindow& main = desktop.Window();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QVERIFY(desktop.WaitForViews());
        ExpressionTreeView& tree = *desktop.ActiveWindow()->TreeView();
        QLineEdit* editor = TypeWithoutEntering(tree, QString(), QStringLiteral("cos"));
        QVERIFY(editor);
        QSignalSpy attached(&tree, &ExpressionTreeView::thumbnailsAttached);
        tree.SetThumbnailSize(12);
        QVERIFY(attached.wait(20000));
        QVERIFY(tree.IsEditingLabel());
        QCOMPARE(tree.LabelEditor()->text(), QStringLiteral("cos"));
    }

    // Tab ends the edit and opens the editor on the next row, as in any item view.
    void tabMovesTheEditorToTheNextRow()
    {
        Desktop desktop(SmallPictures);
        MainWindow& main = desktop.Window();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        ExpressionTreeView& tree = *desktop.ActiveWindow()->TreeView();
        tree.expandAll();
        QLineEdit* editor = TypeWithoutEntering(tree, QString(), QStringLiteral("minus"));
        QVERIFY(editor);
        const QModelIndex next = tree.indexBelow(ItemAt(tree, QString()));
        QVERIFY(next.isValid());
        QTest::keyClick(editor, Qt::Key_Tab);
        QVERIFY(QTest::qWaitFor([&] { return tree.IsEditingLabel() && tree.currentIndex() == next; }, 2000));
        QCOMPARE(ItemAt(tree, QString()).data().toString(), QStringLiteral("minus"));
        QCOMPARE(tree.LabelEditor()->text(), next.data().toString());
    }

    // Save with the editor open writes the typed label; Generate Random keeps it in the
    // history; Close asks about it and a Cancel keeps it.
    void commandsEndTheOpenEditFirst()
    {
        Desktop desktop(SmallPictures);
        MainWindow& main = desktop.Window();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        DocumentWindow* window = desktop.ActiveWindow();
        ExpressionTreeView& tree = *window->TreeView();
        Document& doc = window->GetDocument();

        const QString path = desktop.Path(QStringLiteral("typed.tesu"));
        desktop.ui.fileAnswers.push_back(path);
        QVERIFY(TypeWithoutEntering(tree, QString(), QStringLiteral("BW(0.25)")));
        main.Trigger(command::kSave);
        QVERIFY(!tree.IsEditingLabel());
        QCOMPARE(FileText(path).trimmed(), QStringLiteral("BW[0.250000]"));
        QVERIFY(!doc.IsModified());

        QVERIFY(TypeWithoutEntering(tree, QString(), QStringLiteral("X")));
        main.Trigger(command::kGenerateRandom);
        QCOMPARE(doc.UndoStack()->count(), 3);
        QCOMPARE(doc.UndoStack()->text(1), QStringLiteral("Edit node"));
        QCOMPARE(doc.UndoStack()->text(2), QStringLiteral("Generate Random"));
        doc.UndoStack()->undo();
        QCOMPARE(ExpressionText(doc.Tree()), std::string("X[]"));

        // Closing asks about the typed text like any other change; Cancel keeps all.
        QVERIFY(desktop.ui.saveQuestions.empty());
        doc.UndoStack()->undo();   // back to the saved state
        QVERIFY(!doc.IsModified());
        QVERIFY(TypeWithoutEntering(tree, QString(), QStringLiteral("Y")));
        desktop.ui.saveAnswers.push_back(UiServices::SaveChoice::Cancel);
        main.Trigger(command::kClose);
        QCOMPARE(desktop.ui.saveQuestions.size(), std::size_t(1));
        QCOMPARE(main.Documents().size(), std::size_t(1));
        QCOMPARE(ExpressionText(doc.Tree()), std::string("Y[]"));
        QVERIFY(doc.IsModified());
    }

    // A refused text stops the command and stays open for correction, after saying why.
    void aRefusedTextStopsTheCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Save") << QString::fromLatin1(command::kSave);
        QTest::newRow("Generate Random") << QString::fromLatin1(command::kGenerateRandom);
        QTest::newRow("Close") << QString::fromLatin1(command::kClose);
        QTest::newRow("Close All") << QString::fromLatin1(command::kCloseAll);
    }

    void aRefusedTextStopsTheCommand()
    {
        QFETCH(QString, command);
        Desktop desktop(SmallPictures);
        MainWindow& main = desktop.Window();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        DocumentWindow* window = desktop.ActiveWindow();
        ExpressionTreeView& tree = *window->TreeView();
        Document& doc = window->GetDocument();
        const std::string before = ExpressionText(doc.Tree());
        desktop.ui.fileAnswers.push_back(desktop.Path(QStringLiteral("never.tesu")));
        QVERIFY(TypeWithoutEntering(tree, QString(), QStringLiteral("BW(2)")));
        main.Trigger(command.toLatin1().constData());
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QVERIFY(desktop.ui.messages[0].text.startsWith(QLatin1String("Not accepted")));
        QVERIFY(tree.IsEditingLabel());
        QCOMPARE(tree.LabelEditor()->text(), QStringLiteral("BW(2)"));
        QCOMPARE(main.Documents().size(), std::size_t(1));
        QCOMPARE(ExpressionText(doc.Tree()), before);
        QCOMPARE(doc.UndoStack()->count(), 0);
        QVERIFY(desktop.ui.saveQuestions.empty());
        QVERIFY(!QFile::exists(desktop.Path(QStringLiteral("never.tesu"))));
        // No second word about it from the event loop.
        QTest::qWait(50);
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
    }

    // A window that goes with an edit open (its program ends under it) takes nothing from the
    // editor on its way out: no edit reaches the document, nothing reaches the window.
    void aWindowGoingWithAnOpenEditTakesNothing()
    {
        auto desktop = std::make_unique<Desktop>(SmallPictures);
        MainWindow& main = desktop->Window();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        Document& doc = desktop->ActiveWindow()->GetDocument();
        ExpressionTreeView& tree = *desktop->ActiveWindow()->TreeView();
        QVERIFY(TypeWithoutEntering(tree, QString(), QStringLiteral("Y")));
        int changes = 0;
        connect(&doc, &Document::expressionChanged, this, [&changes] { ++changes; });
        delete desktop->ActiveWindow();
        QCOMPARE(changes, 0);
        desktop.reset();
    }

    // Closing the program with an edit open asks about it, and nothing reaches the window once
    // it has gone.
    void exitAsksAboutTheOpenEdit()
    {
        Desktop desktop(SmallPictures);
        MainWindow& main = desktop.Window();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        ExpressionTreeView& tree = *desktop.ActiveWindow()->TreeView();
        QVERIFY(TypeWithoutEntering(tree, QString(), QStringLiteral("Y")));
        desktop.ui.saveAnswers.push_back(UiServices::SaveChoice::Discard);
        QVERIFY(main.close());
        QCOMPARE(desktop.ui.saveQuestions.size(), std::size_t(1));
        QVERIFY(main.Documents().empty());
    }
};

QTEST_MAIN(OpenEditTest)
#include "openedit_widgettest.moc"
