// A refused label left in its editor while the user goes to another window: the window the user
// went to stays active, and the refused text is not opened again over it.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "settingsstore.h"
#include "treetesting.h"

#include <QMdiArea>
#include <QTest>
#include <QUndoStack>

class RefusedEditTest : public QObject {
    Q_OBJECT
private slots:
    void goingElsewhereLeavesTheRefusedLabel_data()
    {
        QTest::addColumn<bool>("newDocument");
        QTest::newRow("New") << true;
        QTest::newRow("another window") << false;
    }

    void goingElsewhereLeavesTheRefusedLabel()
    {
        QFETCH(bool, newDocument);
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 24);
            store.WriteInt("Display", "DisplayY", 16);
        });
        MainWindow& main = desktop.Window();
        main.resize(1000, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        Document* other = newDocument ? nullptr : main.NewDocument();
        Document* edited = main.Documents().front();
        main.MdiArea()->setActiveSubWindow(main.WindowOf(*edited));
        ExpressionTreeView& tree = *main.WindowOf(*edited)->TreeView();
        tree.setFocus();
        QVERIFY(TypeLabel(tree, ItemAt(tree, QString()), QStringLiteral("Sin")));
        // Refused, and offered again for correction.
        QVERIFY(QTest::qWaitFor([&] { return !desktop.ui.messages.empty() && tree.IsEditingLabel(); }, 5000));
        QCOMPARE(tree.LabelEditor()->text(), QStringLiteral("Sin"));

        if (newDocument) {
            main.Trigger(command::kNew);
            other = main.Documents().back();
        } else {
            main.MdiArea()->setActiveSubWindow(main.WindowOf(*other));
        }
        QTest::qWait(50);
        QCOMPARE(main.ActiveDocument(), other);
        QVERIFY(!tree.IsEditingLabel());
        QCOMPARE(edited->UndoStack()->count(), 0);
    }

    // The user stays in the tree while the program's window is not the active one (another
    // program came to the front as the label was refused): the refused text is still offered.
    void stayingInTheTreeOffersTheRefusedLabelWhileTheProgramIsInTheBackground()
    {
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 24);
            store.WriteInt("Display", "DisplayY", 16);
        });
        MainWindow& main = desktop.Window();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        ExpressionTreeView& tree = *desktop.ActiveWindow()->TreeView();
        tree.setFocus();
        QVERIFY(tree.hasFocus());
        QVERIFY(TypeLabel(tree, ItemAt(tree, QString()), QStringLiteral("Sin")));
        // Another top-level window takes the front before the refusal is shown.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        QVERIFY(!tree.hasFocus());
        QVERIFY(QTest::qWaitFor([&] { return !desktop.ui.messages.empty() && tree.IsEditingLabel(); }, 5000));
        QCOMPARE(tree.LabelEditor()->text(), QStringLiteral("Sin"));
    }
};

QTEST_MAIN(RefusedEditTest)
#include "refusededit_widgettest.moc"
