// The main window's application frame: a plain, functional surface over the store
// (top bar, account tabs, folders, the message list, the window-to-window listeners and
// the keyboard shortcuts). The mail views replace its body.
import { Suspense, useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { isDesktop } from '../bridge/bridge';
import { isTextField } from '../components/textField';
import { listen } from '../bridge/events';
import { mailStore, useMailStore } from '../store/port';
import { openParam } from '../shared/routes';
import { Toasts } from './Toasts';
import { useToastOffset } from './toastOffset';
import { showCurrentWindow } from './windows';
import { ViewStoreContext, type ViewStoreApi } from '../views/port';
import { MailShell } from './chrome/MailShell';
import { SettingsStoreContext, type SettingsStoreApi } from '../settings/port';
import { GettingStarted } from '../settings/accounts/GettingStarted';
import { CalendarStoreContext, type CalendarStoreApi } from '../calendar/page/port';
import { IconProvider } from '../calendar/icons/IconProvider';
import { CalendarDrawnAhead } from '../calendar/page/CalendarDrawnAhead';
import { useCalendarWanted } from './calendarIntent';
import { ComposeStoreContext, type ComposeStoreApi } from '../compose/port';
import { UpdateNotice } from '../updates/UpdateNotice';
import { FirstRunWelcome } from '../tour/FirstRunWelcome';
import { TourHost } from '../tour/TourHost';
import { useTour } from '../tour/tourStore';
import { InAppNotices } from '../notices/InAppNotices';
import { PinLockContext } from '../settings/privacy/pinLock';
import { lockStore } from '../lock/lockStore';
import { OrganiseStoreContext, type OrganiseStoreApi } from '../organise/port';
import { markMailFrameShown, useMailFrame } from './mailFrame';
import { KeptMailPage } from './KeptMailPage';
import { YearTurn } from './YearTurn';
import { useAmbientSound } from './ambientSound';
import { playNoticeSound } from '../notices/sound';
import { AttachmentsShelf, BoxesAdmin, CalendarPage, ComposeHost, ContactsPage, pageCode, RulesPage, SettingsPage, ThreatsPage } from './lazyScreens';

function useFrameListeners() {
  useEffect(() => {
    if (!isDesktop()) return;
    const stops = [
      listen<{ id?: unknown }>('letter-dock', (event) => {
        const id = event.payload?.id;
        if (typeof id !== 'string' || !id) return;
        void showCurrentWindow().then(() => mailStore.getState().dockWindow(id));
      }),
    ];
    return () => stops.forEach((stop) => stop());
  }, []);
}

function useOpenParamOnce() {
  const done = useRef(false);
  useEffect(() => {
    if (done.current) return;
    done.current = true;
    const id = openParam(window.location.search);
    if (!id) return;
    if (mailStore.getState().mailbox?.messages.some((m) => m.id === id)) mailStore.getState().open(id, null, 'sheet');
    window.history.replaceState(null, '', window.location.pathname);
  }, []);
}

function useShortcuts() {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (isTextField(event.target)) return;
      const s = mailStore.getState();
      const accounts = s.mailbox?.accounts ?? [];
      if (event.ctrlKey && !event.metaKey && !event.altKey && /^[0-3]$/.test(event.key)) {
        event.preventDefault();
        const n = Number(event.key);
        s.setAccount(n === 0 ? '' : (accounts[n - 1]?.id ?? ''));
        return;
      }
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      if (event.key === 'c') {
        event.preventDefault();
        s.openCompose();
      } else if (event.key === '/') {
        event.preventDefault();
        s.setCommandOpen(true);
      } else if (event.key === '1' || event.key === '2' || event.key === '3') {
        s.setView((['desk', 'timeline', 'board'] as const)[Number(event.key) - 1]);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}

// The views read the window's store through their own seam.
const viewStore: ViewStoreApi = mailStore;
const settingsStore: SettingsStoreApi = mailStore;
const composeStore: ComposeStoreApi = mailStore;
const calendarStore: CalendarStoreApi = mailStore;

/** The main window's icon catalogue follows the folder setting. */
function MainIcons({ children }: { children: ReactNode }) {
  const folder = useMailStore((s) => s.mailbox?.settings.calendarIconFolder ?? '');
  return <IconProvider folderPath={folder}>{children}</IconProvider>;
}
const organiseStore: OrganiseStoreApi = mailStore;

/** The mail page, or the way to connect a first account while there is none. */
function MailPage() {
  const noAccounts = useMailStore((s) => s.ready && !!s.mailbox && s.mailbox.accounts.length === 0);
  const frame = useMailFrame();
  if (noAccounts) return <GettingStarted onAdd={() => mailStore.getState().requestAddAccount()} />;
  if (!frame) return null;
  return (
    <>
      <frame.MailViews />
      <frame.BoxWindow />
    </>
  );
}

// One element for the whole run: a page change then leaves the hidden mail page nothing to render.
const mailPage = <MailPage />;

const calendarPage = () => (
  <CalendarStoreContext.Provider value={calendarStore}>
    <CalendarPage />
  </CalendarStoreContext.Provider>
);

function PageBody({ page }: { page: string }) {
  const calendarWanted = useCalendarWanted();
  return (
    <>
      <KeptMailPage shown={page === 'mail'} mail={mailPage} other={<Suspense fallback={null}>{laterPage(page)}</Suspense>} />
      <CalendarDrawnAhead store={calendarStore} load={CalendarPage.preload} shown={page === 'calendar'} wanted={calendarWanted} page={calendarPage} />
    </>
  );
}

function laterPage(page: string) {
  if (page === 'settings') return <SettingsPage />;
  if (page === 'rules') return <RulesPage />;
  if (page === 'boxes') return <BoxesAdmin />;
  if (page === 'threats') return <ThreatsPage />;
  if (page === 'attachments') return <AttachmentsShelf />;
  if (page === 'contacts') return <ContactsPage />;
  return null;
}

/** The open letter as a sheet over the mail page, and the letters docked beside it. */
function LetterLayers({ page }: { page: string }) {
  const frame = useMailFrame();
  if (!frame) return null;
  return (
    <>
      {page === 'mail' && <frame.LetterSheet />}
      <frame.LetterPanels />
    </>
  );
}

export function MainApp() {
  const page = useMailStore((s) => s.page);
  const composeOpen = useMailStore((s) => s.composeOpen);
  const toastBottom = useToastOffset();
  // The tour's writing steps point into the compose sheet: its code comes while the tour is open,
  // so those steps do not run out of time waiting for it.
  const touring = useTour((s) => s.state !== null);
  useEffect(() => {
    if (touring) void ComposeHost.preload().catch(() => undefined);
  }, [touring]);
  useLayoutEffect(markMailFrameShown, []);
  useFrameListeners();
  useOpenParamOnce();
  useShortcuts();
  useAmbientSound(mailStore, playNoticeSound);

  return (
    <ViewStoreContext.Provider value={viewStore}>
      <SettingsStoreContext.Provider value={settingsStore}>
        <ComposeStoreContext.Provider value={composeStore}>
          <OrganiseStoreContext.Provider value={organiseStore}>
            <PinLockContext.Provider value={lockStore}>
              <MailShell>
                <MainIcons>
                  <PageBody page={page} />
                </MainIcons>
                <LetterLayers page={page} />
              </MailShell>
              {composeOpen && (
                <Suspense fallback={null}>
                  <ComposeHost />
                </Suspense>
              )}
              <InAppNotices />
              <YearTurn store={calendarStore} />
              <Toasts offset={toastBottom} />
              <UpdateNotice />
              <TourHost pageCode={pageCode} />
              <FirstRunWelcome />
            </PinLockContext.Provider>
          </OrganiseStoreContext.Provider>
        </ComposeStoreContext.Provider>
      </SettingsStoreContext.Provider>
    </ViewStoreContext.Provider>
  );
}
