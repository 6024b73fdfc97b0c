import { useEffect, useMemo } from 'react';
import { onTrayCompose, setCloseBehavior, setTrayStatus } from '../../bridge/bridge';
import { useMail, useMailApi, useTexts } from '../../views/port';
import { trayTexts } from './texts';

/** The main window's side of the tray: close behaviour, labels, unread status and "tray-compose". */
export function useTray() {
  const api = useMailApi();
  const { t, language } = useTexts();
  const behavior = useMail((s) => s.mailbox?.settings.closeBehavior ?? '');
  const messages = useMail((s) => s.mailbox?.messages);
  const unread = useMemo(() => (messages ?? []).filter((m) => m.unread && m.folder === 'inbox').length, [messages]);
  useEffect(() => {
    if (!behavior) return;
    void setCloseBehavior(behavior, { show: t('window.trayShow'), compose: t('window.trayCompose'), quit: t('window.trayQuit') }).catch(() => undefined);
  }, [behavior, language, t]);
  useEffect(() => {
    void setTrayStatus(unread, trayTexts(unread, t)).catch(() => undefined);
  }, [unread, language, t]);
  useEffect(() => {
    let off: (() => void) | null = null;
    let gone = false;
    onTrayCompose(() => api.getState().openCompose()).then(
      (stop) => {
        if (gone) stop();
        else off = stop;
      },
      () => undefined,
    );
    return () => {
      gone = true;
      off?.();
    };
  }, [api]);
}
