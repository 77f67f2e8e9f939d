// Where the window opens: in the middle of the screen, its top-left corner
// never off the screen.
#include <QScreen>

#include "app/qt/WindowLook.h"
#include "tests/qt/ViewTest.h"

// Checks the placing of the window twice: PlaceOnScreen alone, from a table of screens and frame
// sizes, and then the real window after CenterOnDesktop, which must land where that function says.
class WindowLookTest : public QObject, public WindowFixture {
  Q_OBJECT

 private slots:
  void init() { MakeWindow(); }
  void cleanup() { EndWindow(); }

  void placeOnScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("place");
    // Half the spare room, rounded down: (1280 - 1049) / 2 gives 115 and (1024 - 675) / 2 gives
    // 174.
    QTest::newRow("room to spare") << QRect(0, 0, 1280, 1024) << QSize(1049, 675) << QPoint(115, 174);
    QTest::newRow("narrower screen") << QRect(0, 0, 1024, 768) << QSize(1057, 704) << QPoint(0, 32);
    // The height is centred below the panel, 28 + (740 - 704) / 2 = 46. The frame is 33 wider than
    // the screen, so x stays at the left edge.
    QTest::newRow("panel on top") << QRect(0, 28, 1024, 740) << QSize(1057, 704) << QPoint(0, 46);
    QTest::newRow("smaller both ways") << QRect(0, 0, 800, 600) << QSize(1049, 675) << QPoint(0, 0);
    QTest::newRow("second screen") << QRect(1920, 0, 1024, 768) << QSize(1049, 675) << QPoint(1920, 46);
    QTest::newRow("exactly fits") << QRect(10, 20, 1049, 675) << QSize(1049, 675) << QPoint(10, 20);
  }
  void placeOnScreen() {
    QFETCH(QRect, available);
    QFETCH(QSize, frame);
    QFETCH(QPoint, place);
    QCOMPARE(PlaceOnScreen(available, frame), place);
  }

  void centeredWindowKeepsItsCornerOnTheScreen() {
    // The offscreen screen is smaller than the window.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window_->CenterOnDesktop();
    QCOMPARE(window_->frameGeometry().topLeft(), PlaceOnScreen(available, window_->frameGeometry().size()));
    QVERIFY(available.contains(window_->frameGeometry().topLeft()));
    // Centring only moves the window; it must not shrink it to fit.
    QCOMPARE(window_->size(), QSize(TMainForm::ClientWidth, TMainForm::ClientHeight));
  }
};

VIEW_TEST(WindowLookTest)
#include "WindowLookTest.moc"
