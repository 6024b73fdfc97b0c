// The letter and compose windows' surfaces (the letter and compose views replace the bodies).
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { invokeOrNull, isDesktop } from '../bridge/bridge';
import { clampLetterWindowSize } from '../shared/geometry';
import { useI18n } from '../i18n/I18nProvider';
import { mailStore, useMailStore } from '../store/port';
import type { ComposeRoute } from '../shared/routes';
import { Toasts } from './Toasts';
import { closeCurrentWindow, dockLetter, emitMailboxChanged, minimizeCurrentWindow, openComposeWindow } from './windows';
import { LetterView } from '../letter/LetterView';
import { WindowGrips } from '../letter/WindowGrips';
import { startDragging } from './chrome/windowCalls';
import { showToast } from '../store/port';
import { ViewStoreContext, type ViewStoreApi } from '../views/port';

import { OrganiseStoreContext, type OrganiseStoreApi } from '../organise/port';

const viewStore: ViewStoreApi = mailStore;
// The letter's stamp rule opens the stamp editor, which reads the mailbox's motifs.
const organiseStore: OrganiseStoreApi = mailStore;
import { ComposePanel } from '../compose/ComposePanel';
import { ComposeStoreContext, type ComposeStoreApi } from '../compose/port';
import { draftFromMessage } from '../model/outgoing';
import { onCloseRequest } from '../compose/windowClose';
import { ownAddresses } from '../model/mailbox';
import { replyDraft } from '../model/replyDraft';

const composeStore: ComposeStoreApi = mailStore;

/** In the desktop shell the document is marked as a letter or compose window while the surface is shown. */
function useWindowMark(kind: 'letter' | 'compose') {
  useLayoutEffect(() => {
    if (!isDesktop()) return;
    const root = document.documentElement;
    root.setAttribute('data-window', kind);
    return () => root.removeAttribute('data-window');
  }, [kind]);
}

const MISSING_RETRY_MS = 1200;
const RESIZE_SETTLE_MS = 500;

/** In the desktop shell, the letter window's size is remembered 500 ms after the last resize. */
function useRememberedSize() {
  useEffect(() => {
    if (!isDesktop()) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const onResize = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(async () => {
        const size = await invokeOrNull<{ width: number; height: number }>('window:inner_size', {});
        const scale = await invokeOrNull<number>('window:scale_factor', {});
        if (!size || !scale) return;
        await mailStore.getState().setLetterWindowSize(clampLetterWindowSize({ width: size.width / scale, height: size.height / scale }));
      }, RESIZE_SETTLE_MS);
    };
    window.addEventListener('resize', onResize);
    return () => {
      window.removeEventListener('resize', onResize);
      if (timer) clearTimeout(timer);
    };
  }, []);
}
const MISSING_RETRIES = 3;

export function LetterSurface({ messageId }: { messageId: string }) {
  const { t } = useI18n();
  const ready = useMailStore((s) => s.ready);
  const message = useMailStore((s) => s.mailbox?.messages.find((m) => m.id === messageId) ?? null);
  const [tries, setTries] = useState(0);
  useRememberedSize();
  useWindowMark('letter');

  useEffect(() => {
    if (ready) mailStore.getState().markRead([messageId]);
  }, [ready, messageId]);

  useEffect(() => {
    if (!ready || message || tries >= MISSING_RETRIES) return;
    const timer = setTimeout(() => {
      setTries((n) => n + 1);
      void mailStore.getState().init();
    }, MISSING_RETRY_MS);
    return () => clearTimeout(timer);
  }, [ready, message, tries]);

  const close = async () => {
    await mailStore.getState().settleForwards();
    await closeCurrentWindow();
  };
  const dock = async () => {
    await mailStore.getState().settleForwards();
    await dockLetter(messageId);
  };

  if (!ready) return <div className="window-surface h-screen animate-pulse" data-testid="letter-busy" />;
  return (
    <main className="window-surface flex h-screen flex-col" data-testid="letter-surface">
      {message ? (
        <ViewStoreContext.Provider value={viewStore}>
          <OrganiseStoreContext.Provider value={organiseStore}>
            <LetterView
              message={message}
              variant="window"
              flat
              onClose={close}
              onDock={dock}
              onMinimize={isDesktop() ? () => void minimizeCurrentWindow() : undefined}
              replyInWindow={
                !isDesktop()
                  ? undefined
                  : (kind) =>
                      openComposeWindow({ kind: 'reply', draftId: null, accountId: message.accountId, reply: { messageId: message.id, dispatch: kind } })
              }
              onReplyWindowFailed={() => showToast({ tone: 'error', title: t('compose.windowFailed') })}
              mendInWindow={
                !isDesktop()
                  ? undefined
                  : async (id) => {
                      // The draft is on disk before the compose window reads it.
                      await mailStore.getState().settleForwards();
                      return openComposeWindow({ kind: 'draft', draftId: id, accountId: message.accountId });
                    }
              }
              onHeaderPointerDown={(e) => {
                // The header's bare surface moves the window; its texts stay selectable.
                if (e.button === 0 && e.target === e.currentTarget) void startDragging();
              }}
            />
            {isDesktop() && <WindowGrips />}
          </OrganiseStoreContext.Provider>
        </ViewStoreContext.Provider>
      ) : (
        <div className="grid flex-1 place-items-center gap-3">
          <p>{t('mail.windowMissing')}</p>
          {isDesktop() && (
            <button type="button" onClick={close} className="rounded border px-3 py-1">
              {t('mail.windowMissingClose')}
            </button>
          )}
        </div>
      )}
      <Toasts offset={24} />
    </main>
  );
}

const COMPOSE_TOAST_OFFSET = 72;

export function ComposeSurface({ route }: { route: ComposeRoute }) {
  const { t, language } = useI18n();
  const ready = useMailStore((s) => s.ready);
  const mailbox = useMailStore((s) => s.mailbox);
  const [opened, setOpened] = useState(false);
  const askRef = useRef<() => boolean>(() => true);
  useWindowMark('compose');
  const source =
    route.kind === 'draft'
      ? mailbox?.messages.find((m) => m.id === route.draftId && m.folder === 'drafts')
      : route.kind === 'reply'
        ? mailbox?.messages.find((m) => m.id === route.reply?.messageId)
        : undefined;
  const missing = ready && route.kind !== 'new' && !source;

  useEffect(() => onCloseRequest(() => askRef.current()), []);
  useEffect(() => {
    if (!ready || opened || !mailbox) return;
    setOpened(true);
    const s = mailStore.getState();
    if (route.kind === 'new') s.openCompose(route.accountId ? { accountId: route.accountId } : {});
    else if (route.kind === 'draft' && source) s.openCompose(draftFromMessage(source));
    else if (route.kind === 'reply' && source) {
      s.openCompose(replyDraft({ message: source, kind: route.reply!.dispatch, own: ownAddresses(mailbox), language }));
    }
  }, [ready, opened, route, source, mailbox, language]);

  const closed = async () => {
    await mailStore.getState().settleForwards();
    await emitMailboxChanged();
    await closeCurrentWindow();
  };

  if (!ready) return <div className="window-surface h-screen animate-pulse" data-testid="compose-busy" />;
  return (
    <main className="window-surface h-screen" data-testid="compose-surface">
      {missing ? (
        <p className="grid h-full place-items-center">{t('compose.draftMissing')}</p>
      ) : opened ? (
        <ComposeStoreContext.Provider value={composeStore}>
          <ComposePanel mode="window" onClosed={() => void closed()} registerCloseRequest={(ask) => (askRef.current = ask)} />
        </ComposeStoreContext.Provider>
      ) : null}
      {isDesktop() && <WindowGrips />}
      {/* Above the footer, so that a toast never hides "Sellar y enviar". */}
      <Toasts offset={COMPOSE_TOAST_OFFSET} />
    </main>
  );
}
