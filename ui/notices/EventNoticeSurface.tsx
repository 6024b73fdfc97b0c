// The page of the "event-notice" window: up to three invitation cards; the whole surface
// drags the window, and every answer goes back with the reminder's key.
import { useCallback, useMemo, useRef, useState, type MouseEvent } from 'react';
import { invokeOk } from '../bridge/bridge';
import { InvitationStack, type InvitationItem } from './cards/InvitationCard';
import { invitationLabels } from './labels';
import { invitationFromPayload } from './payload';
import { NoticeReceiver } from './receiver';
import { playNoticeSound } from './sound';
import { useNoticeWindowLife, useNoticeWindowPage, useWindowFit } from './surfaceHooks';
import { eventNotifyAction, eventNotifyFit, eventNotifyHide, eventNotifyPending, onEventNoticeShow, type Payload } from './windowBridge';

export interface EventSurfaceCalls {
  pending(): Promise<Payload | null>;
  onShow(handler: (payload: Payload) => void): () => void;
  fit(height: number): void;
  hide(): void;
  action(id: string, action: string): void;
  playSound(sound: string, volume: number): void;
  startDrag(): void;
}

const shellCalls: EventSurfaceCalls = {
  pending: eventNotifyPending,
  onShow: onEventNoticeShow,
  fit: (height) => void eventNotifyFit(height),
  hide: () => void eventNotifyHide(),
  action: (id, action) => void eventNotifyAction(id, action),
  playSound: playNoticeSound,
  startDrag: () => void invokeOk('window:start_dragging'),
};

const MAX_CARDS = 3;

export function EventNoticeSurface({ calls = shellCalls }: { calls?: EventSurfaceCalls }) {
  const [items, setItems] = useState<InvitationItem[]>([]);
  const [language, setLanguage] = useState('es');
  const [weekStart, setWeekStart] = useState(1);
  const surface = useRef<HTMLDivElement>(null);
  useNoticeWindowPage();

  const receiver = useMemo(
    () =>
      new NoticeReceiver(
        (payload) => {
          const read = invitationFromPayload(payload);
          setLanguage(read.language);
          setWeekStart(read.weekStart);
          setItems((current) => [read.item, ...current.filter((i) => i.content.key !== read.item.content.key)].slice(0, MAX_CARDS));
          calls.playSound(read.sound, read.volume);
        },
        (flush) => flush(),
        false,
      ),
    [calls],
  );

  useNoticeWindowLife(receiver, calls, items.length);
  useWindowFit(surface, items.length > 0, calls.fit);

  const answer = useCallback(
    (item: InvitationItem, action: string) => {
      calls.action(item.content.reminderKey ?? item.content.key, action);
      setItems((current) => current.filter((i) => i.content.key !== item.content.key));
    },
    [calls],
  );

  // The card is the window's handle; a double click must not reach the page (it would maximise).
  const onMouseDownCapture = (event: MouseEvent) => {
    if (event.detail > 1) {
      event.stopPropagation();
      event.preventDefault();
    }
  };
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || (event.target as HTMLElement).closest('button')) return;
    calls.startDrag();
  };

  return (
    <div
      ref={surface}
      className="event-notice-surface"
      data-event-notice-surface
      style={{ padding: 12, cursor: 'grab' }}
      onMouseDownCapture={onMouseDownCapture}
      onDoubleClickCapture={(event) => {
        event.stopPropagation();
        event.preventDefault();
      }}
      onMouseDown={onMouseDown}
    >
      <InvitationStack
        inline
        items={items}
        labels={invitationLabels(language)}
        language={language}
        weekStart={weekStart}
        onOpen={(item) => answer(item, 'open')}
        onSnooze={(item) => answer(item, 'snooze')}
        onDiscard={(item) => answer(item, 'dismiss')}
        onClose={(item) => answer(item, 'dismiss')}
      />
    </div>
  );
}
