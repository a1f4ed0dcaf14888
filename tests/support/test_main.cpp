// Test entry point: one QApplication on the offscreen platform for every test program.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Each test program keeps its own simulated family: runs of --simulate that it starts share
  // it, and no other test program sees what they changed.
  QTemporaryDir simulation;
  if (qEnvironmentVariableIsEmpty("QTX_SIMULATE_STATE")) {
    qputenv("QTX_SIMULATE_STATE", simulation.filePath(QStringLiteral("simulation.json")).toLocal8Bit());
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
