// The main window's frame in a file of its own: asked for as the page starts (preloadMainApp),
// it is fetched and compiled while the store loads instead of before the store's first call.
import { lazy } from 'react';

const loadMainApp = () => import('./MainApp');

export const MainApp = lazy(() => loadMainApp().then((m) => ({ default: m.MainApp })));

export function preloadMainApp(): void {
  void loadMainApp();
}
