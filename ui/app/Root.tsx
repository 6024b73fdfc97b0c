// Every window loads this page; the address decides what the window shows.
import { Suspense, useEffect, useLayoutEffect } from 'react';
import { isDesktop } from '../bridge/bridge';
import { I18nProvider } from '../i18n/I18nProvider';
import { useMailStore } from '../store/port';
import { MainApp } from './MainApp';
import { letterParam, parseComposeRoute, surfaceParam } from './routes';
import { StartupScreen } from './StartupScreen';
import { dropStartLook } from './startLook';
import { startStore } from './startStore';
import { LockScreen } from '../lock/LockScreen';
import { lockStore, useLock } from '../lock/lockStore';
import { updateStore } from '../updates/updateStore';
import { ComposeSurface, EventNoticeSurface, LetterSurface, NotifySurface } from './lazyScreens';

export function Root() {
  const search = window.location.search;
  const surface = surfaceParam(search);
  const letter = letterParam(search);
  const compose = parseComposeRoute(search);
  const ready = useMailStore((s) => s.ready);
  const language = useMailStore((s) => s.mailbox?.settings.language ?? 'es');
  const lock = useLock((s) => s.status);

  useLayoutEffect(dropStartLook, []);
  useEffect(() => {
    void startStore();
    void lockStore.getState().check();
    // Every window but letters and the mail notice looks for updates by itself.
    if (!letterParam(window.location.search) && surfaceParam(window.location.search) !== 'notify') void updateStore.getState().init();
  }, []);

  if (surface === 'notify' || surface === 'event-notice')
    return <Suspense fallback={null}>{surface === 'notify' ? <NotifySurface /> : <EventNoticeSurface />}</Suspense>;
  let body;
  const windowed = (compose || letter) && isDesktop();
  if (lock === 'locked') body = <LockScreen />;
  else if (windowed && lock === 'checking') body = null;
  else if (compose && isDesktop()) body = <ComposeSurface route={compose} />;
  else if (letter && isDesktop()) body = <LetterSurface messageId={letter} />;
  else if (!ready || lock === 'checking') body = <StartupScreen />;
  else if (letter) body = <LetterSurface messageId={letter} />;
  else if (compose) body = <ComposeSurface route={compose} />;
  else body = <MainApp />;
  return (
    <I18nProvider language={language}>
      <Suspense fallback={null}>{body}</Suspense>
    </I18nProvider>
  );
}
