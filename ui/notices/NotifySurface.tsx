// The page of the "notify" window: the cards it is sent, fitted to the window, which it
// hides 320 ms after the last card goes.
import { useCallback, useMemo, useRef, useState } from 'react';
import { NoticeStack } from './cards/NoticeStack';
import { noticeLabels, nowLabel } from './labels';
import type { Notice } from './notice';
import { noticeFromPayload } from './payload';
import { afterFirstPaint, NoticeReceiver } from './receiver';
import { playNoticeSound } from './sound';
import { useNoticeWindowLife, useNoticeWindowPage, useWindowFit } from './surfaceHooks';
import { notifyAction, notifyClick, notifyFit, notifyHide, notifyPending, onNoticeShow, type Payload } from './windowBridge';

export interface NotifySurfaceCalls {
  pending(): Promise<Payload | null>;
  onShow(handler: (payload: Payload) => void): () => void;
  fit(height: number): void;
  hide(): void;
  click(id: string): void;
  action(id: string, action: string): void;
  playSound(sound: string, volume: number): void;
}

const shellCalls: NotifySurfaceCalls = {
  pending: notifyPending,
  onShow: onNoticeShow,
  fit: (height) => void notifyFit(height),
  hide: () => void notifyHide(),
  click: (id) => void notifyClick(id),
  action: (id, action) => void notifyAction(id, action),
  playSound: playNoticeSound,
};

export function NotifySurface({ calls = shellCalls }: { calls?: NotifySurfaceCalls }) {
  const [cards, setCards] = useState<Notice[]>([]);
  const [language, setLanguage] = useState('es');
  const surface = useRef<HTMLDivElement>(null);
  useNoticeWindowPage();

  const receiver = useMemo(
    () =>
      new NoticeReceiver((payload) => {
        const { notice, language } = noticeFromPayload(payload);
        setLanguage(language);
        setCards((current) => [notice, ...current.filter((n) => n.content.key !== notice.content.key)].slice(0, Math.max(1, notice.notice.stack)));
        calls.playSound(notice.notice.sound, notice.notice.volume);
      }, afterFirstPaint),
    [calls],
  );

  useNoticeWindowLife(receiver, calls, cards.length);
  useWindowFit(surface, cards.length > 0, calls.fit);

  const remove = useCallback((notice: Notice) => setCards((current) => current.filter((n) => n.content.key !== notice.content.key)), []);
  const eventId = (notice: Notice) => notice.content.reminderKey ?? notice.content.key;
  const labels = noticeLabels(language);
  const envelope = cards.some((n) => n.notice.style === 'envelope');

  return (
    <div ref={surface} className="notify-surface" data-notify-surface style={{ padding: `${12 + (envelope ? 56 : 0)}px 12px 12px` }}>
      <NoticeStack
        inline
        notices={cards}
        placement={cards[0]?.notice.placement}
        labels={labels}
        nowLabel={nowLabel(language)}
        onOpen={(notice) => {
          if (notice.content.kind === 'event') {
            calls.action(eventId(notice), 'open');
            remove(notice);
            return;
          }
          calls.click(notice.content.kind === 'summary' ? 'summary' : (notice.content.messageId ?? 'summary'));
          setCards([]);
        }}
        onSnooze={(notice) => {
          calls.action(eventId(notice), 'snooze');
          remove(notice);
        }}
        onDiscard={(notice) => {
          calls.action(eventId(notice), 'dismiss');
          remove(notice);
        }}
        onDismiss={remove}
        onExpire={remove}
      />
    </div>
  );
}
