// The Variations window: its controls, its rounds and the tiles' pictures.
#include "variationswindow.h"

#include "calcwatcher.h"
#include "document.h"
#include "expression.h"
#include "inputpicture.h"
#include "rasterimage.h"
#include "roundwatcher.h"
#include "variationround.h"
#include "variationtile.h"

#include <QApplication>
#include <QComboBox>
#include <QSignalBlocker>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The grid choice lists each side from kMinSide to kMaxSide in order, so a side's entry index is
// side - kMinSide: 3 x 3 is entry 1. SetGridSide clamps to the same limits and uses the same sum.
constexpr int kMinSide = 2;
constexpr int kMaxSide = 6;

} // namespace

// The order matters here: NewStep reads the strength slider, so the controls come first, and
// StartRound needs both a step in the path and the tiles that BuildGrid makes.
VariationsWindow::VariationsWindow(Document& document, Services services, QWidget* parent)
    : QWidget(parent, Qt::Window), m_document(&document), m_services(std::move(services))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Variations of %1").arg(document.Title()));
    CreateControls();
    m_path.push_back(NewStep(ToEditTree(document.Tree().GetRoot())));
    // The window goes with its document, once the document's own window has gone: closing it
    // at once would move the focus while the main window is taking that window apart.
    connect(&document, &QObject::destroyed, this, &QWidget::close, Qt::QueuedConnection);
    connect(&document, &Document::titleChanged, this,
            [this](const QString& title) { setWindowTitle(tr("Variations of %1").arg(title)); });
    resize(720, 780);
    BuildGrid();
    StartRound();
}

VariationsWindow::~VariationsWindow()
{
    StopRendering();
    RoundWatcher::Dispose(m_round);
}

// Takes over `tree` as the parent of a round and fixes what the round is drawn with: seed,
// strength and graft. The step keeps all of these, so going back to it later asks for the same
// draw again.
VariationsWindow::Step VariationsWindow::NewStep(std::unique_ptr<EditNode> tree)
{
    Step step;
    step.tree = std::move(tree);
    // Without a seed service the seeds count up from the current step's. Seed() gives 0 while the
    // path is empty, so the first step gets 1 and one made from it gets 2.
    step.seed = m_services.newSeed ? m_services.newSeed() : Seed() + 1;
    step.strength = m_strength->value();
    if (m_services.graftSource) {
        Services::Graft graft = m_services.graftSource();
        step.graft = std::move(graft.tree);
        // The name is kept only together with a tree; only the tree has been moved out of `graft`,
        // so its name can still be read.
        step.graftName = step.graft ? graft.name : QString();
    }
    return step;
}

void VariationsWindow::CreateControls()
{
    m_back = new QPushButton(tr("&Back"), this);
    m_forward = new QPushButton(tr("&Forward"), this);
    m_again = new QPushButton(tr("&Again"), this);
    m_use = new QPushButton(tr("&Use"), this);
    m_open = new QPushButton(tr("&Open as new picture"), this);
    m_back->setObjectName(QString::fromLatin1(variationcontrol::kBack));
    m_forward->setObjectName(QString::fromLatin1(variationcontrol::kForward));
    m_again->setObjectName(QString::fromLatin1(variationcontrol::kAgain));
    m_use->setObjectName(QString::fromLatin1(variationcontrol::kUse));
    m_open->setObjectName(QString::fromLatin1(variationcontrol::kOpen));
    m_back->setShortcut(QKeySequence::Back);
    m_forward->setShortcut(QKeySequence::Forward);
    m_again->setShortcut(QKeySequence(Qt::Key_F5));
    for (QPushButton* button : {m_back, m_forward, m_again, m_use, m_open})
        button->setAutoDefault(false);
    m_back->setWhatsThis(tr("Back to the round of the tile chosen before (Alt+Left)."));
    m_forward->setWhatsThis(tr("Forward again along the tiles chosen (Alt+Right)."));
    m_again->setWhatsThis(tr("Another round of variations of the same parent, from a new seed (F5)."));
    m_use->setWhatsThis(tr("Puts the chosen tile's expression (the framed one) into the document, as one step "
                           "that Undo takes back."));
    m_open->setWhatsThis(tr("Opens the chosen tile's expression as a new picture in a window of its own."));

    m_strength = new QSlider(Qt::Horizontal, this);
    m_strength->setObjectName(QString::fromLatin1(variationcontrol::kStrength));
    m_strength->setRange(0, 100);
    // Set before valueChanged is connected below, so the starting value of 50 (a strength of 0.50)
    // starts no round of its own.
    m_strength->setValue(50);
    m_strength->setPageStep(10);
    m_strength->setAccessibleName(tr("How much change"));
    m_strength->setWhatsThis(tr("How strongly the variations differ from their parent: at the left, small "
                                "moves of colours and constants and swapped functions; at the right, whole "
                                "branches grown anew or taken from another open picture. The next round "
                                "follows it."));
    auto* strengthLabel = new QLabel(tr("How much &change"), this);
    strengthLabel->setBuddy(m_strength);
    auto* mild = new QLabel(tr("mild"), this);
    auto* wild = new QLabel(tr("wild"), this);

    m_gridChoice = new QComboBox(this);
    m_gridChoice->setObjectName(QString::fromLatin1(variationcontrol::kGrid));
    // Each entry carries its side as item data, which the handler of the choice reads back instead
    // of working it out from the index.
    for (int side = kMinSide; side <= kMaxSide; ++side)
        m_gridChoice->addItem(tr("%1 x %1").arg(side), side);
    m_gridChoice->setCurrentIndex(m_side - kMinSide);
    m_gridChoice->setWhatsThis(tr("How many tiles the window shows."));
    auto* gridLabel = new QLabel(tr("&Grid"), this);
    gridLabel->setBuddy(m_gridChoice);

    m_seed = new QLabel(this);
    m_seed->setObjectName(QString::fromLatin1(variationcontrol::kSeed));
    m_seed->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_seed->setWhatsThis(tr("What this round was drawn with: its seed, how much change, and the picture "
                            "whose branches were grafted, if any. The same parent, seed, change and second "
                            "parent give the same variations again, here and with tesu-cli vary --seed S "
                            "--strength C --graft FILE; locked tiles change the round."));

    auto* top = new QHBoxLayout;
    top->addWidget(m_back);
    top->addWidget(m_forward);
    top->addWidget(m_again);
    top->addSpacing(12);
    top->addWidget(strengthLabel);
    top->addWidget(mild);
    top->addWidget(m_strength, 1);
    top->addWidget(wild);
    top->addSpacing(12);
    top->addWidget(gridLabel);
    top->addWidget(m_gridChoice);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_seed, 1);
    bottom->addWidget(m_use);
    bottom->addWidget(m_open);

    m_gridArea = new QWidget(this);
    m_grid = new QGridLayout(m_gridArea);
    m_grid->setSpacing(4);
    m_grid->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_gridArea, 1);
    layout->addLayout(bottom);

    connect(m_back, &QPushButton::clicked, this, &VariationsWindow::Back);
    connect(m_forward, &QPushButton::clicked, this, &VariationsWindow::Forward);
    connect(m_again, &QPushButton::clicked, this, &VariationsWindow::Again);
    // The chosen tile becomes the parent of the next round, so the framed tile is the one at
    // ParentIndex(). The index is asked for at the click because it changes with the grid's side.
    connect(m_use, &QPushButton::clicked, this, [this] { Use(ParentIndex()); });
    connect(m_open, &QPushButton::clicked, this, [this] { OpenAsNew(ParentIndex()); });
    // activated comes only from the user's choice, so the setCurrentIndex in SetGridSide does not
    // call back into it.
    connect(m_gridChoice, &QComboBox::activated, this,
            [this](int index) { SetGridSide(m_gridChoice->itemData(index).toInt()); });

    // A slider dragged along starts one round when it rests, not one per step.
    m_strengthTimer = new QTimer(this);
    m_strengthTimer->setSingleShot(true);
    m_strengthTimer->setInterval(250);
    // The new strength is written into the current step, which keeps its seed and graft: the same
    // draw is repeated with more or less change, and the path gets no new step.
    connect(m_strengthTimer, &QTimer::timeout, this, [this] {
        CurrentStep().strength = m_strength->value();
        StartRound();
    });
    connect(m_strength, &QSlider::valueChanged, this, [this] { m_strengthTimer->start(); });

    m_resizeTimer = new QTimer(this);
    m_resizeTimer->setSingleShot(true);
    m_resizeTimer->setInterval(150);
    connect(m_resizeTimer, &QTimer::timeout, this, [this] {
        // Tiles keep their pictures, scaled, until the pictures of the new size replace them.
        if (TilePictureSize() != m_renderedSize) {
            StopRendering();
            RenderNext();
        }
    });
}

// Replaces all tiles by m_side * m_side new ones and carries over the trees and pictures of the
// locked ones. Calculations and rounds must have been stopped before, since their results find
// their tiles by index. The tiles not filled here stay empty until StartRound.
void VariationsWindow::BuildGrid()
{
    // Locked tiles keep their places where the new grid has them.
    std::vector<std::pair<std::unique_ptr<EditNode>, QImage>> locked;
    for (VariationTile* tile : m_tiles) {
        if (tile->IsLocked() && tile->Tree())
            locked.emplace_back(tile->TakeTree(), tile->Picture());
        delete tile;
    }
    m_tiles.clear();
    for (int i = 0; i < m_side * m_side; ++i) {
        auto* tile = new VariationTile(m_gridArea);
        m_grid->addWidget(tile, i / m_side, i % m_side);
        m_tiles.push_back(tile);
        connect(tile, &VariationTile::chosen, this, [this, tile] {
            // Place and time are noted before Choose, because Choose starts a round that gives
            // this place another content; the double click handler needs to know what was here.
            m_lastChosen = IndexOf(tile);
            m_sinceChosen.start();
            Choose(m_lastChosen);
        });
        connect(tile, &VariationTile::useRequested, this, [this, tile] { Use(IndexOf(tile)); });
        connect(tile, &VariationTile::doubleClicked, this, [this, tile] {
            // The first click of a double click may have made the tile the parent already: then
            // the parent is the tile clicked, and the tile's place holds another by now.
            const int at = IndexOf(tile);
            // In a 3 x 3 grid, a first click on tile 2 moves its tree to the parent's place, 4. A
            // double click reported for tile 2 soon after therefore uses tile 4.
            const bool justChosen = at == m_lastChosen && m_sinceChosen.isValid() &&
                                    m_sinceChosen.elapsed() <= QApplication::doubleClickInterval() + 100;
            Use(justChosen ? ParentIndex() : at);
        });
        connect(tile, &VariationTile::openRequested, this, [this, tile] { OpenAsNew(IndexOf(tile)); });
        connect(tile, &VariationTile::lockToggled, this, [this, tile](bool on) { SetLocked(IndexOf(tile), on); });
        connect(tile, &VariationTile::stepRequested, this, [this, tile](int columns, int rows) {
            const int at = IndexOf(tile);
            // Steps stop at the grid's edge instead of wrapping: in a 3 x 3 grid, one column right
            // from tile 5 (row 1, column 2) stays at tile 5. The clamped row and column always
            // name an existing tile.
            const int column = std::clamp(at % m_side + columns, 0, m_side - 1);
            const int row = std::clamp(at / m_side + rows, 0, m_side - 1);
            TileAt(row * m_side + column)->setFocus(Qt::TabFocusReason);
        });
    }
    // The locked trees are filled in from the first tile on, in their old order, passing over the
    // parent's place. Going from 3 x 3 with tiles 2 and 7 locked to 2 x 2, where the parent is
    // tile 0, puts them at 1 and 2. Those beyond the last tile are dropped.
    int at = 0;
    for (auto& [tree, picture] : locked) {
        if (at == ParentIndex())
            ++at;
        if (at >= static_cast<int>(m_tiles.size()))
            break;
        m_tiles[at]->SetTree(std::move(tree));
        m_tiles[at]->SetPicture(picture);
        m_tiles[at]->SetLocked(true);
        ++at;
    }
}

// Null once the document has been destroyed, which can be a moment before this window closes.
Document* VariationsWindow::TargetDocument() const
{
    return m_document.data();
}

// Null for an index outside the grid, including the -1 of IndexOf, so the handlers can pass on an
// index unchecked and test the tile.
VariationTile* VariationsWindow::TileAt(int index) const
{
    return index >= 0 && index < static_cast<int>(m_tiles.size()) ? m_tiles[static_cast<std::size_t>(index)] : nullptr;
}

int VariationsWindow::IndexOf(VariationTile* tile) const
{
    const auto found = std::find(m_tiles.begin(), m_tiles.end(), tile);
    return found == m_tiles.end() ? -1 : static_cast<int>(found - m_tiles.begin());
}

// The middle tile when the side is odd (4 of 3 x 3, 12 of 5 x 5); an even grid has no middle, so
// there it is the first tile.
int VariationsWindow::ParentIndex() const
{
    return m_side % 2 == 1 ? (m_side * m_side) / 2 : 0;
}

std::uint32_t VariationsWindow::Seed() const
{
    return m_path.empty() ? 0 : CurrentStep().seed;
}

// Describes the current step, with the strength as a fraction: 50 reads 0.50. Locked tiles are
// counted by the test StartRound uses to pass them to the round, so an empty tile never counts.
QString VariationsWindow::Recipe() const
{
    const Step& step = CurrentStep();
    QString recipe = tr("Seed %1, change %2").arg(step.seed).arg(step.strength / 100.0, 0, 'f', 2);
    if (step.graft)
        recipe += tr(", branches from %1").arg(step.graftName);
    const int locked = static_cast<int>(std::count_if(m_tiles.begin(), m_tiles.end(), [](const VariationTile* tile) {
        return tile->IsLocked() && tile->Tree();
    }));
    if (locked > 0)
        recipe += tr(", %1 locked").arg(locked);
    return recipe;
}

// Makes the document's expression the parent of a new round when it differs from the current one.
// After the parent tile has been used in the document the two are equal, and the tiles stay as
// they are.
void VariationsWindow::FollowDocument()
{
    if (!m_document)
        return;
    std::unique_ptr<EditNode> tree = ToEditTree(m_document->Tree().GetRoot());
    if (!tree || SameBranch(*tree, *CurrentStep().tree))
        return;
    // Steps forward of the current one are dropped, so that the new step lands right behind it: at
    // position 1 of four steps, two remain and the new one gets position 2.
    m_path.resize(static_cast<std::size_t>(m_position) + 1);
    m_path.push_back(NewStep(std::move(tree)));
    ++m_position;
    StartRound();
}

// The slider's value, which can be ahead of the current step's strength while m_strengthTimer is
// still waiting.
double VariationsWindow::Strength() const
{
    return m_strength->value() / 100.0;
}

void VariationsWindow::SetStrength(int strength)
{
    m_strength->setValue(strength);
    // setValue has started the timer if the value changed; left running, it would start a second
    // round after the one below. The value is read back because the slider limits it to 0 to 100.
    m_strengthTimer->stop();
    CurrentStep().strength = m_strength->value();
    StartRound();
}

void VariationsWindow::SetGridSide(int side)
{
    side = std::clamp(side, kMinSide, kMaxSide);
    // Done even when the side stays the same, so that the choice shows the side in force after
    // clamping.
    m_gridChoice->setCurrentIndex(side - kMinSide);
    if (side == m_side)
        return;
    // Both must end before BuildGrid deletes the tiles, since they deliver by tile index.
    StopRendering();
    RoundWatcher::Dispose(m_round);
    m_side = side;
    BuildGrid();
    StartRound();
}

// True when no round or calculation is under way and each tile with a tree has a picture. Tiles
// that got no tree do not hold it up, and a picture of an earlier size counts.
bool VariationsWindow::RoundShown() const
{
    return !m_round && !m_tileJob &&
           std::all_of(m_tiles.begin(), m_tiles.end(),
                       [](const VariationTile* tile) { return !tile->Tree() || tile->HasPicture(); });
}

// Draws the current step's round afresh; every change of parent, seed, strength or grid ends here.
// The parent's place gets a copy of the step's tree, locked tiles stay, and the others are emptied
// and wait for TakeVariation.
void VariationsWindow::StartRound()
{
    // The round before stops at once: nothing waits for its tiles.
    StopRendering();
    RoundWatcher::Dispose(m_round);

    const Step& step = CurrentStep();
    {
        // Going back or forward can change the slider; unblocked, that would start the timer and
        // with it another round.
        const QSignalBlocker quiet(m_strength);
        m_strength->setValue(step.strength);
    }
    RoundWatcher::Request request;
    // The request gets copies of the trees, so the step keeps its own for when the path returns to
    // it.
    request.parent = step.tree->Clone();
    request.seed = step.seed;
    request.strength = step.strength / 100.0;
    if (m_services.settings)
        request.settings = *m_services.settings;
    // "PIC" nodes are judged with the picture loaded, as tesu-cli vary judges them with the one
    // the parent names.
    if (m_services.picture && !m_services.picture->FileName().empty())
        request.input = m_services.picture->SharedPicture();
    if (step.graft)
        request.graft = step.graft->Clone();
    m_roundTiles.clear();
    for (int i = 0; i < static_cast<int>(m_tiles.size()); ++i) {
        VariationTile* tile = m_tiles[static_cast<std::size_t>(i)];
        if (i == ParentIndex()) {
            tile->SetLocked(false);
            tile->SetParentTile(true);
            tile->SetTree(step.tree->Clone());
        } else if (tile->IsLocked() && tile->Tree()) {
            request.kept.push_back(tile->Tree()->Clone());
        } else {
            tile->SetParentTile(false);
            tile->SetTree(nullptr);
            tile->SetWaiting(true);
            // Maps the round's own numbering to tiles. In a 3 x 3 grid with tile 2 locked the list
            // is 0, 1, 3, 5, 6, 7, 8, so variation 3 goes to tile 5.
            m_roundTiles.push_back(i);
        }
    }
    request.count = static_cast<int>(m_roundTiles.size());
    m_seed->setText(Recipe());
    UpdateControls();
    RenderNext();   // the parent's picture while the round is drawn
    // With all tiles but the parent locked there is nothing to draw, and roundShown comes from
    // TakeTilePicture alone.
    if (request.count <= 0)
        return;
    m_round = new RoundWatcher(std::move(request), this);
    connect(m_round, &RoundWatcher::variationMade, this, &VariationsWindow::TakeVariation);
    connect(m_round, &RoundWatcher::finished, this, &VariationsWindow::RoundEnded);
}

// `index` counts the round's variations, not the tiles. A null tree leaves its tile empty.
// RenderNext does nothing while another tile is being calculated; the tile then gets its turn when
// that one ends.
void VariationsWindow::TakeVariation(int index, std::shared_ptr<EditNode> tree)
{
    if (index < 0 || index >= static_cast<int>(m_roundTiles.size()))
        return;
    VariationTile* tile = TileAt(m_roundTiles[static_cast<std::size_t>(index)]);
    tile->SetTree(tree ? tree->Clone() : nullptr);
    RenderNext();
}

void VariationsWindow::RoundEnded()
{
    // The watcher is still emitting its signal, so it is deleted later, but the pointer is cleared
    // at once because RoundShown tests it.
    m_round->deleteLater();
    m_round = nullptr;
    for (VariationTile* tile : m_tiles)
        if (!tile->Tree())
            tile->SetWaiting(false);
    // Must come before the test: a calculation it starts makes RoundShown false, and roundShown is
    // then left to TakeTilePicture.
    RenderNext();
    if (RoundShown())
        emit roundShown();
}

// The size in device pixels at which all tiles are calculated, taken from the first tile. With a
// tile of 206 x 186, a picture of 640 x 480 and a pixel ratio of 1.5, the room is 200 x 180, the
// shape becomes 200 x 150 and the result 300 x 225.
QSize VariationsWindow::TilePictureSize() const
{
    // The largest size of the document's shape that fits in a tile.
    const VariationTile* tile = m_tiles.empty() ? nullptr : m_tiles.front();
    QSize room = tile ? tile->size() - QSize(6, 6) : QSize(160, 160);
    room = room.expandedTo(QSize(16, 16));
    QSize shape = m_services.pictureSize ? m_services.pictureSize() : QSize(1, 1);
    // An empty size has no proportions to scale, so a square stands in for it.
    if (shape.isEmpty())
        shape = QSize(1, 1);
    shape.scale(room, Qt::KeepAspectRatio);
    const qreal ratio = devicePixelRatioF();
    // A very flat shape can scale to a height of 0, as 4096 x 1 does in a room of 200; each side
    // is kept at 1 or more so that there is a picture to calculate.
    return QSize(std::max(1, static_cast<int>(std::lround(shape.width() * ratio))),
                 std::max(1, static_cast<int>(std::lround(shape.height() * ratio))));
}

// Builds the tree into an expression of the document's making, or a plain one once the document
// has gone. Null when the tree cannot be built.
std::shared_ptr<Expression> VariationsWindow::Built(const EditNode& tree) const
{
    auto built = m_document ? m_document->NewExpression() : std::make_shared<Expression>();
    std::string error;
    if (!BuildExpression(tree, *built, error))
        return nullptr;
    return built;
}

// Starts the calculation of the first tile that has a tree but no picture of the current size.
// Only one runs at a time; TakeTilePicture calls this again, so the tiles are served one after
// another until none is left.
void VariationsWindow::RenderNext()
{
    if (m_tileJob)
        return;
    const QSize size = TilePictureSize();
    for (int i = 0; i < static_cast<int>(m_tiles.size()); ++i) {
        VariationTile* tile = m_tiles[static_cast<std::size_t>(i)];
        if (!tile->Tree() || (tile->HasPicture() && tile->Picture().size() == size))
            continue;
        std::shared_ptr<Expression> built = Built(*tile->Tree());
        // A tree that cannot be built is passed over, so the tiles after it still get their
        // pictures.
        if (!built)
            continue;
        CalcWatcher::Request request;
        request.root = built->GetRoot();
        if (m_services.picture)
            request.input = m_services.picture->SharedPicture();
        request.width = size.width();
        request.height = size.height();
        request.completedOnly = true;
        m_tileJob = new CalcWatcher(request, this);
        m_rendering = i;
        // The serial tells TakeTilePicture whether the tile still holds the tree this calculation
        // was started for.
        m_renderingSerial = tile->Serial();
        m_renderedSize = size;
        // Nothing will report the end of a calculation that did not start, so m_tileJob must not
        // stay set; the next call of RenderNext tries again.
        if (!m_tileJob->Started()) {
            CalcWatcher::Dispose(m_tileJob);
            m_rendering = -1;
            return;
        }
        connect(m_tileJob, &CalcWatcher::finished, this, &VariationsWindow::TakeTilePicture);
        return;
    }
}

void VariationsWindow::TakeTilePicture()
{
    CalcWatcher* job = m_tileJob;
    // Cleared first, since RenderNext below starts nothing while a job is set. The job itself is
    // needed until its picture is taken, and is deleted later because this runs inside its signal.
    m_tileJob = nullptr;
    VariationTile* tile = TileAt(m_rendering);
    m_rendering = -1;
    // A tile that has taken another tree meanwhile waits for its own picture.
    if (tile && tile->Serial() != m_renderingSerial)
        tile = nullptr;
    if (tile && job->Outcome() == CalcOutcome::Completed) {
        QImage image = RasterToImage(job->TakePicture());
        // The ratio only affects drawing; the image's size() stays in device pixels, as RenderNext
        // compares it.
        image.setDevicePixelRatio(devicePixelRatioF());
        tile->SetPicture(image);
    } else if (tile && job->Outcome() != CalcOutcome::Aborted) {
        // A tree that cannot be calculated shows an empty black picture rather than waiting.
        QImage black(m_renderedSize, QImage::Format_RGB32);
        black.fill(Qt::black);
        tile->SetPicture(black);
    }
    job->deleteLater();
    RenderNext();
    if (RoundShown())
        emit roundShown();
}

void VariationsWindow::StopRendering()
{
    CalcWatcher::Dispose(m_tileJob);
    m_rendering = -1;
}

void VariationsWindow::UpdateControls()
{
    m_back->setEnabled(CanGoBack());
    m_forward->setEnabled(CanGoForward());
    // Only Use depends on the document; opening a tile as a new picture works without it.
    const bool document = !m_document.isNull();
    m_use->setEnabled(document);
}

void VariationsWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_resizeTimer->start();
}

// Makes the tile's expression the parent of a new round. The parent itself and tiles without a
// tree cannot be chosen.
void VariationsWindow::Choose(int index)
{
    VariationTile* tile = TileAt(index);
    if (!tile || index == ParentIndex() || !tile->Tree())
        return;
    // A new choice ends the path here: what lay forward of it is left.
    m_path.resize(static_cast<std::size_t>(m_position) + 1);
    // Unlocked so that its place gets a new variation; otherwise the tree would stay here as well
    // as becoming the parent.
    tile->SetLocked(false);
    // Copied before StartRound, which empties this tile.
    m_path.push_back(NewStep(tile->Tree()->Clone()));
    ++m_position;
    TileAt(ParentIndex())->setFocus();
    StartRound();
}

// Only the position moves: the step left behind stays in the path for Forward, and the earlier
// step is drawn again from its stored seed, strength and graft.
void VariationsWindow::Back()
{
    if (!CanGoBack())
        return;
    --m_position;
    StartRound();
}

void VariationsWindow::Forward()
{
    if (!CanGoForward())
        return;
    ++m_position;
    StartRound();
}

void VariationsWindow::Again()
{
    Step& step = CurrentStep();
    // The step is replaced, not added to, so Back leads to the parent before and not to the
    // earlier seed. The tree moves over, while seed, strength and graft are taken anew.
    step = NewStep(std::move(step.tree));
    // The steps forward were chosen from the round just replaced, so they are dropped.
    m_path.resize(static_cast<std::size_t>(m_position) + 1);
    StartRound();
}

void VariationsWindow::Use(int index)
{
    const VariationTile* tile = TileAt(index);
    const EditNode* tree = tile ? tile->Tree() : nullptr;
    if (!m_document || !tree)
        return;
    // The document's own expression again is no change, and no step.
    if (const std::unique_ptr<EditNode> current = ToEditTree(m_document->Tree().GetRoot());
        current && SameBranch(*current, *tree))
        return;
    std::shared_ptr<Expression> next = m_document->NewExpression();
    std::string text, error;
    // The new expression is built completely before the document is touched; if that fails, the
    // document keeps its own.
    if (!BuildVariation(*tree, *next, text, error))
        return;
    m_document->ChangeExpression(std::move(next), tr("Use Variation"));
}

void VariationsWindow::OpenAsNew(int index)
{
    const VariationTile* tile = TileAt(index);
    const EditNode* tree = tile ? tile->Tree() : nullptr;
    if (!tree)
        return;
    if (std::shared_ptr<Expression> built = Built(*tree))
        emit openRequested(built->GetRoot());
}

void VariationsWindow::SetLocked(int index, bool locked)
{
    VariationTile* tile = TileAt(index);
    if (!tile || index == ParentIndex())
        return;
    // A tile without a tree cannot be locked, as there would be nothing to keep. No round starts
    // here: the lock takes effect when StartRound next runs.
    tile->SetLocked(locked && tile->Tree());
    m_seed->setText(Recipe());
}
