#pragma once
// The root view controller of the main window: it holds the view and answers
// the platform's questions about rotation, the home indicator and the edge
// gestures as the game wants them.
class iOSView;

class iOSViewController {
 public:
  iOSView* getView() const { return mpView; }
  void setView(iOSView* view) { mpView = view; }

  bool shouldAutorotate() const { return true; }
  // Landscape left (8) and landscape right (16).
  unsigned supportedInterfaceOrientations() const { return 24; }
  bool prefersHomeIndicatorAutoHidden() const { return true; }
  // Every edge: the game's touches come before the system's edge gestures.
  unsigned preferredScreenEdgesDeferringSystemGestures() const { return 15; }

 private:
  iOSView* mpView = nullptr;
};
