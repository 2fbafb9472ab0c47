// "Set Tree Appearence" as the Settings menu opens it: its start values, the size check on
// OK, and what each scope does to the settings, the settings store and the open trees.
#include "document.h"
#include "documentwindow.h"
#include "expressionmodel.h"
#include "expressiontreeview.h"
#include "scopebox.h"
#include "settingsdialogtesting.h"
#include "settingsstore.h"
#include "treedialog.h"
#include "viewsettings.h"

#include <QCheckBox>
#include <QMenu>

using namespace settingsdialogtesting;

namespace {

// Default given to ReadInt, so that a missing key shows up as a value of its own. It lies outside
// everything these tests store (sizes 0 to 64, scopes 0 to 2, flags 0 and 1), so reading it back
// proves that nothing was written.
constexpr int kAbsent = -77;

// Goes through the window's command rather than constructing the dialog, so the start values come
// the same way as for a user. The result is null when no dialog became visible, so callers verify
// it before dereferencing it.
TreeDialog* OpenTree(Desktop& desktop)
{
    return OpenFromMenu<TreeDialog>(desktop, command::kTreeSettings);
}

// The document must not be null. The result is null when it has no window, and the tests use it
// unchecked, so they pass only documents whose window is still open.
ExpressionTreeView* TreeOf(Desktop& desktop, Document* document)
{
    DocumentWindow* window = desktop.Window().WindowOf(*document);
    return window ? window->TreeView() : nullptr;
}

// How many rows of the tree show (every row whose ancestors are all open).
int VisibleRows(ExpressionTreeView& tree, const QModelIndex& parent = {})
{
    int rows = 0;
    for (int row = 0; row < tree.model()->rowCount(parent); ++row) {
        const QModelIndex index = tree.model()->index(row, 0, parent);
        ++rows;
        // A closed row counts itself and nothing beneath it: a root with three leaf arguments
        // gives 4 when open and 1 when closed.
        if (tree.isExpanded(index))
            rows += VisibleRows(tree, index);
    }
    return rows;
}

} // namespace

// Each test builds its own Desktop, because the comparisons with kAbsent and with the default size
// 24 rely on a store that has no "Tree" keys yet. The dialog is driven by its controls' names, and
// the effect is then read from up to three places: the trees, the window's settings and the store.
class TreeSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // The start values have two sources: the size comes from the active tree, the expand box and
    // the scope from the stored settings. The stored 24 and the tree's 40 differ on purpose, so
    // that the size shown tells which of them was used.
    void startsFromTheActiveTree()
    {
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Tree", "ThumbSize", 24);
            store.WriteInt("Tree", "Apply", 2);
            store.WriteInt("Tree", "ExpandTree", 0);
        });
        TreeOf(desktop, desktop.ActiveDocument())->SetThumbnailSize(40);
        TreeDialog* dialog = OpenTree(desktop);
        QVERIFY(dialog);
        QCOMPARE(Text(*dialog, treecontrol::kThumbSize), QStringLiteral("40"));
        QVERIFY(!Control<QCheckBox>(*dialog, treecontrol::kExpandTree)->isChecked());
        // The stored scope is also the index of its button, so "Apply" = 2 must check button 2.
        QVERIFY(Control<QAbstractButton>(*dialog, ScopeBox::kButtonNames[2])->isChecked());
        dialog->reject();
    }

    // 0 and 64 are the accepted ends of the range and 65 is the first value past it. An empty edit
    // has a message of its own, different from the one for a number out of range.
    void okChecksTheSize_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("message");   // empty: accepted
        QTest::newRow("0") << "0" << "";
        QTest::newRow("64") << "64" << "";
        QTest::newRow("65") << "65" << "Enter an integer between 0 and 64.";
        QTest::newRow("1000") << "1000" << "Enter an integer between 0 and 64.";
        QTest::newRow("empty") << "" << "Enter a positive integer.";
    }
    void okChecksTheSize()
    {
        QFETCH(QString, size);
        QFETCH(QString, message);
        Desktop desktop;
        TreeDialog* dialog = OpenTree(desktop);
        QVERIFY(dialog);
        Type(*dialog, treecontrol::kThumbSize, size);
        // Scope 1 makes an accepted size reach the store, where it can be checked; under scope 0
        // the store stays untouched and the two outcomes would look alike there.
        Click(*dialog, ScopeBox::kButtonNames[1]);
        // Return is sent to the edit itself, so this covers confirming from the keyboard, while
        // the scope tests click the OK button.
        QTest::keyClick(Control(*dialog, treecontrol::kThumbSize), Qt::Key_Return);
        if (message.isEmpty()) {
            QVERIFY(desktop.ui.messages.empty());
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QCOMPARE(desktop.Store().ReadInt("Tree", "ThumbSize", kAbsent), size.toInt());
            return;
        }
        // A refused size gives one message, leaves the dialog open for a correction and stores
        // nothing.
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QCOMPARE(desktop.ui.messages[0].text, message);
        QVERIFY(dialog->isVisible());
        QCOMPARE(desktop.Store().ReadInt("Tree", "ThumbSize", kAbsent), kAbsent);
        dialog->reject();
    }

    // Two documents open, the second active; 48 pixels and no expanding confirmed for each
    // scope; then a third document opens.
    void scopes_data()
    {
        // settingsChange covers the window's settings, the store and windows opened later;
        // otherChanges covers the tree of the document that is not active. The active tree changes
        // in every row.
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("settingsChange");
        QTest::addColumn<bool>("otherChanges");
        QTest::newRow("this view only") << 0 << false << false;
        QTest::newRow("this and next views") << 1 << true << false;
        QTest::newRow("all views") << 2 << true << true;
    }
    void scopes()
    {
        QFETCH(int, scope);
        QFETCH(bool, settingsChange);
        QFETCH(bool, otherChanges);
        Desktop desktop;
        Document* other = desktop.ActiveDocument();
        Document* active = desktop.Window().NewDocument();
        QVERIFY(active && active != other);
        QVERIFY(desktop.WaitForViews());
        TreeDialog* dialog = OpenTree(desktop);
        QVERIFY(dialog);
        Type(*dialog, treecontrol::kThumbSize, QStringLiteral("48"));
        SetChecked(*dialog, treecontrol::kExpandTree, false);
        // The scope number serves twice: as the index of the button to click and, further down, as
        // the value expected under "Apply".
        Click(*dialog, ScopeBox::kButtonNames[scope]);
        Click(*dialog, treecontrol::kOk);
        QVERIFY(!dialog->isVisible());

        ExpressionTreeView* activeTree = TreeOf(desktop, active);
        ExpressionTreeView* otherTree = TreeOf(desktop, other);
        QCOMPARE(activeTree->ThumbnailSize(), 48);
        QCOMPARE(activeTree->indentation(), 48);
        // 24 is the size a tree has when nothing is stored, so the other tree still showing it was
        // not touched.
        QCOMPARE(otherTree->ThumbnailSize(), otherChanges ? 48 : 24);
        // The thumbnails come again at the new size.
        QVERIFY(desktop.WaitForViews());
        QVERIFY(activeTree->Model()->HasThumbnails());
        QCOMPARE(activeTree->Model()->ThumbnailSize(), QSize(48, 48));
        const QModelIndex root = activeTree->model()->index(0, 0);
        QCOMPARE(activeTree->model()->data(root, Qt::DecorationRole).value<QPixmap>().size(), QSize(48, 48));
        // The tree opens as the settings say when it is built again: down to its root when
        // they changed to "no", fully when they kept "yes".
        QCOMPARE(VisibleRows(*activeTree), settingsChange ? 1 : activeTree->Model()->NodeCount());

        const ViewSettings& settings = desktop.Window().Settings();
        QCOMPARE(settings.ThumbSize, settingsChange ? 48 : 24);
        QCOMPARE(settings.ExpandTree, settingsChange ? 0 : 1);
        // Under scope 0 even the choice of scope is not remembered: the setting keeps its 0, and
        // the store comparisons below find no key at all.
        QCOMPARE(settings.TreeApply, settingsChange ? scope : 0);
        SettingsStore& store = desktop.Store();
        QCOMPARE(store.ReadInt("Tree", "ThumbSize", kAbsent), settingsChange ? 48 : kAbsent);
        QCOMPARE(store.ReadInt("Tree", "ExpandTree", kAbsent), settingsChange ? 0 : kAbsent);
        QCOMPARE(store.ReadInt("Tree", "Apply", kAbsent), settingsChange ? scope : kAbsent);

        // A new window takes its size from the settings and not from the active tree: under scope
        // 0 the active tree is at 48 while the new one starts at 24.
        Document* later = desktop.Window().NewDocument();
        QVERIFY(later);
        QCOMPARE(TreeOf(desktop, later)->ThumbnailSize(), settingsChange ? 48 : 24);
    }

    // 0 asks the open trees to keep their size; windows opened later show no thumbnails.
    void sizeZeroKeepsTheOpenTreesSize_data()
    {
        // laterSize follows the settings: scope 0 leaves them at 24, while scopes 1 and 2 store
        // the 0, which new windows then take over.
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("laterSize");
        QTest::newRow("this view only") << 0 << 24;
        QTest::newRow("this and next views") << 1 << 0;
        QTest::newRow("all views") << 2 << 0;
    }
    void sizeZeroKeepsTheOpenTreesSize()
    {
        QFETCH(int, scope);
        QFETCH(int, laterSize);
        Desktop desktop;
        Document* active = desktop.ActiveDocument();
        TreeDialog* dialog = OpenTree(desktop);
        QVERIFY(dialog);
        Type(*dialog, treecontrol::kThumbSize, QStringLiteral("0"));
        Click(*dialog, ScopeBox::kButtonNames[scope]);
        Click(*dialog, treecontrol::kOk);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(TreeOf(desktop, active)->ThumbnailSize(), 24);
        QVERIFY(desktop.WaitForViews());
        // Keeping the number 24 is not enough; the open tree must also still have its thumbnails
        // once the views are done.
        QVERIFY(TreeOf(desktop, active)->ThumbnailsAttached());
        Document* later = desktop.Window().NewDocument();
        QCOMPARE(TreeOf(desktop, later)->ThumbnailSize(), laterSize);
    }

    // The widest scope is chosen before Escape, so that a change applied too early would show in
    // the tree, the settings or the store.
    void cancelChangesNothing()
    {
        Desktop desktop;
        Document* active = desktop.ActiveDocument();
        TreeDialog* dialog = OpenTree(desktop);
        QVERIFY(dialog);
        Type(*dialog, treecontrol::kThumbSize, QStringLiteral("60"));
        Click(*dialog, ScopeBox::kButtonNames[2]);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(TreeOf(desktop, active)->ThumbnailSize(), 24);
        QCOMPARE(desktop.Window().Settings().ThumbSize, 24);
        QCOMPARE(desktop.Store().ReadInt("Tree", "ThumbSize", kAbsent), kAbsent);
    }

    // With every window closed there is no active tree to take a start size from or to change, so
    // the store is the only place left to check.
    void withoutDocumentsTheSettingsAreStillStored()
    {
        Desktop desktop;
        desktop.Window().CloseAll();
        TreeDialog* dialog = OpenTree(desktop);
        QVERIFY(dialog);
        Type(*dialog, treecontrol::kThumbSize, QStringLiteral("32"));
        Click(*dialog, ScopeBox::kButtonNames[1]);
        Click(*dialog, treecontrol::kOk);
        QCOMPARE(desktop.Store().ReadInt("Tree", "ThumbSize", kAbsent), 32);
    }

    // Both menus of the tree open the dialog with their "&Settings...".
    void treeMenusOpenIt_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("item menu") << "treeMenuSettings";
        QTest::newRow("empty area menu") << "emptyAreaMenuSettings";
    }
    void treeMenusOpenIt()
    {
        QFETCH(QString, entry);
        Desktop desktop;
        ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
        // OpenFromEntry takes the first menu that has the entry. The two entries have different
        // names, so each row reaches its own menu although both menus are passed.
        auto* dialog = OpenFromEntry<TreeDialog>(desktop, {tree->TreeMenu(), tree->EmptyAreaMenu()}, entry);
        QVERIFY(dialog);
        dialog->reject();
    }
};

QTEST_MAIN(TreeSettingsTest)
#include "treesettings_widgettest.moc"
