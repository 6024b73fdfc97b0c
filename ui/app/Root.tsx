// Every window loads this page; the address decides what the window shows.
import { Suspense, useEffect, useLayoutEffect } from 'react';
import { isDesktop } from '../bridge/bridge';
import { I18nProvider, useLanguageReady } from '../i18n/I18nProvider';
import { languageOf } from '../i18n/lookup';
import { mailStore, useMailStore } from '../store/port';
import { declareOtherParts } from '../theme/fonts';
import { ContrastSync, PaletteSync, ThemeSync } from '../theme/ThemeProvider';
import { ViewStoreContext, type ViewStoreApi } from '../views/port';
import { MainApp } from './MainApp';
import { letterParam, parseComposeRoute, surfaceParam } from '../shared/routes';
import { StartupScreen } from './StartupScreen';
import { dropStartLook } from './startLook';
import { startStore } from './startStore';
import { loadMailFrame, mailFrameAwaited, mailFrameShown, rememberMailFrame, useMailFrame } from './mailFrame';
import { LockScreen } from '../lock/LockScreen';
import { lockStore, useLock } from '../lock/lockStore';
import { updateStore } from '../updates/updateStore';
import { ComposeSurface, EventNoticeSurface, LetterSurface, NotifySurface } from './lazyScreens';

const viewStore: ViewStoreApi = mailStore;

/** The mailbox's theme, contrast and colours, applied in every window that has a store. */
function LookSync() {
  return (
    <ViewStoreContext.Provider value={viewStore}>
      <ThemeSync />
      <ContrastSync />
      <PaletteSync />
    </ViewStoreContext.Provider>
  );
}

export function Root() {
  const search = window.location.search;
  const surface = surfaceParam(search);
  const letter = letterParam(search);
  const compose = parseComposeRoute(search);
  const ready = useMailStore((s) => s.ready);
  const language = useMailStore((s) => s.mailbox?.settings.language ?? 'es');
  const lock = useLock((s) => s.status);
  const languageReady = useLanguageReady(languageOf(language));
  const hasAccounts = useMailStore((s) => (s.mailbox?.accounts.length ?? 0) > 0);
  useMailFrame();
  const mainWindow = !surface && !letter && !compose;

  useEffect(() => {
    void startStore();
    void lockStore.getState().check();
    // Every window but letters and the mail notice looks for updates by itself.
    if (!letterParam(window.location.search) && surfaceParam(window.location.search) !== 'notify') void updateStore.getState().init();
  }, []);
  useEffect(() => {
    if (mainWindow && hasAccounts) void loadMailFrame();
    if (mainWindow && ready) rememberMailFrame(hasAccounts);
  }, [mainWindow, hasAccounts, ready]);

  const notice = surface === 'notify' || surface === 'event-notice';
  let body;
  const windowed = (compose || letter) && isDesktop();
  // The first screen with texts waits for its language's dictionary.
  if (notice) body = surface === 'notify' ? <NotifySurface /> : <EventNoticeSurface />;
  else if (lock === 'locked') body = languageReady ? <LockScreen /> : <StartupScreen />;
  else if (windowed && lock === 'checking') body = null;
  else if (compose && isDesktop()) body = <ComposeSurface route={compose} />;
  else if (letter && isDesktop()) body = <LetterSurface messageId={letter} />;
  else if (!ready || lock === 'checking') body = <StartupScreen />;
  else if (letter) body = <LetterSurface messageId={letter} />;
  else if (compose) body = <ComposeSurface route={compose} />;
  // A start with an account shows the desk in the main window's first frame.
  else if (!mailFrameShown() && (!languageReady || mailFrameAwaited(hasAccounts))) body = <StartupScreen />;
  else body = <MainApp />;
  // The static start look stays until the first other screen: the same look drawn again by React
  // would cost the window a full repaint for nothing.
  const starting = body?.type === StartupScreen;
  useLayoutEffect(() => {
    if (!starting) dropStartLook();
  }, [starting]);
  // the faces' other scripts once the first screen is drawn, so its layout makes no stand-ins for them
  useEffect(() => {
    if (!starting) declareOtherParts();
  }, [starting]);
  if (notice)
    return (
      <>
        <LookSync />
        <Suspense fallback={null}>{body}</Suspense>
      </>
    );
  return (
    <I18nProvider language={language}>
      <LookSync />
      <Suspense fallback={null}>{body}</Suspense>
    </I18nProvider>
  );
}
