// The Variations window: a grid of mutants of a document's expression around their parent. A
// click on a tile grows the next round from it; Back and Forward walk the chosen path; Use puts
// the chosen expression into the document as one undo step.
#pragma once

#include "catalogue.h"
#include "edittree.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CalcWatcher;
class Document;
class Expression;
class InputPicture;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class RoundWatcher;
class VariationTile;

namespace variationcontrol {
inline constexpr char kBack[] = "back";
inline constexpr char kForward[] = "forward";
inline constexpr char kAgain[] = "again";
inline constexpr char kUse[] = "use";
inline constexpr char kOpen[] = "openAsNew";
inline constexpr char kStrength[] = "strength";
inline constexpr char kGrid[] = "grid";
inline constexpr char kSeed[] = "seed";
} // namespace variationcontrol

class VariationsWindow final : public QWidget {
    Q_OBJECT
public:
    // What the window reaches of the program.
    struct Services {
        const GenerationSettings* settings = nullptr;
        const InputPicture* picture = nullptr;
        // Another open document to graft branches from: its tree (none when there is no
        // other) and its title.
        struct Graft {
            std::unique_ptr<EditNode> tree;
            QString name;
        };
        std::function<Graft()> graftSource;
        // A seed for a new round.
        std::function<std::uint32_t()> newSeed;
        // The document's picture size: the tiles keep its aspect ratio.
        std::function<QSize()> pictureSize;
    };

    VariationsWindow(Document& document, Services services, QWidget* parent = nullptr);
    ~VariationsWindow() override;

    Document* TargetDocument() const;

    // The round shown: its seed, its tiles (the parent among them), the parent's place.
    std::uint32_t Seed() const;
    const std::vector<VariationTile*>& Tiles() const { return m_tiles; }
    int ParentIndex() const;
    int GridSide() const { return m_side; }
    void SetGridSide(int side);
    // How strongly the variations differ: 0 mild to 100 wild.
    void SetStrength(int strength);
    double Strength() const;
    // Whether every tile of the round shows its picture.
    bool RoundShown() const;
    // What repeats the round on the command line (the seed, the change, the second parent).
    QString Recipe() const;
    // The document's expression becomes the next parent, unless it is the parent already (the
    // document changed while the window was open).
    void FollowDocument();
    bool CanGoBack() const { return m_position > 0; }
    bool CanGoForward() const { return m_position + 1 < static_cast<int>(m_path.size()); }

    // The user's commands, as the buttons and tiles give them.
    void Choose(int tile);
    void Back();
    void Forward();
    void Again();
    void Use(int tile);
    void OpenAsNew(int tile);
    void SetLocked(int tile, bool locked);

signals:
    // A new document from a tile's expression.
    void openRequested(const ExprNode* root);
    // Every tile of the round shows its picture.
    void roundShown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A round on the path: its parent and what its variations were drawn with, so that Back
    // and Forward show the rounds as they were.
    struct Step {
        std::unique_ptr<EditNode> tree;
        std::uint32_t seed = 0;
        int strength = 50;
        std::shared_ptr<const EditNode> graft;
        QString graftName;
    };
    Step NewStep(std::unique_ptr<EditNode> tree);
    Step& CurrentStep() { return m_path[static_cast<std::size_t>(m_position)]; }
    const Step& CurrentStep() const { return m_path[static_cast<std::size_t>(m_position)]; }
    // The tile at `index`, or null when there is none there.
    VariationTile* TileAt(int index) const;

    void CreateControls();
    void BuildGrid();
    void StartRound();
    void TakeVariation(int index, std::shared_ptr<EditNode> tree);
    void RoundEnded();
    void RenderNext();
    void TakeTilePicture();
    void StopRendering();
    void UpdateControls();
    QSize TilePictureSize() const;
    std::shared_ptr<Expression> Built(const EditNode& tree) const;
    int IndexOf(VariationTile* tile) const;

    QPointer<Document> m_document;
    Services m_services;
    std::vector<Step> m_path;
    int m_position = 0;
    int m_side = 3;

    QWidget* m_gridArea = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<VariationTile*> m_tiles;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QPushButton* m_again = nullptr;
    QPushButton* m_use = nullptr;
    QPushButton* m_open = nullptr;
    QSlider* m_strength = nullptr;
    QComboBox* m_gridChoice = nullptr;
    QLabel* m_seed = nullptr;
    QTimer* m_resizeTimer = nullptr;
    QTimer* m_strengthTimer = nullptr;

    RoundWatcher* m_round = nullptr;
    CalcWatcher* m_tileJob = nullptr;
    int m_rendering = -1;   // the tile whose picture is calculated, and its tree's serial
    int m_renderingSerial = 0;
    std::vector<int> m_roundTiles;   // where the round's variations go, in order
    QSize m_renderedSize;   // the size of the tiles' pictures
    int m_lastChosen = -1;  // the tile clicked last, and since when
    QElapsedTimer m_sinceChosen;
};
