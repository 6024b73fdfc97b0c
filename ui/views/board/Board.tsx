import {
  closestCorners,
  DndContext,
  DragOverlay,
  KeyboardSensor,
  PointerSensor,
  useDraggable,
  useDroppable,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragStartEvent,
} from '@dnd-kit/core';
import { Archive, Inbox, Reply } from 'lucide-react';
import { memo, useMemo, useState } from 'react';
import { Avatar } from '../../components/controls';
import { readsUnread } from '../../model/ownLetters';
import type { Message } from '../../model/types';
import { cx } from '../../theme/colors';
import { rectOf } from '../envelope/geometry';
import { formatDay } from '../../i18n/dates';
import { useMail, useMailApi, useTexts } from '../port';
import { boardLanes, isLane, laneMessages, type LaneId } from './lanes';
import './board.css';

const LANE_ICON = { pending: Inbox, 'to-reply': Reply, archived: Archive } as const;

const BoardCard = memo(function BoardCard({ message, overlay = false, now }: { message: Message; overlay?: boolean; now: Date }) {
  const api = useMailApi();
  const { language } = useTexts();
  const drag = useDraggable({ id: message.id, disabled: overlay });
  return (
    <div
      ref={overlay ? undefined : drag.setNodeRef}
      {...(overlay ? {} : drag.attributes)}
      {...(overlay ? {} : drag.listeners)}
      className={cx('bcard', overlay && 'bcard--overlay', drag.isDragging && !overlay && 'bcard--ghost', message.priority === 'urgent' && 'bcard--urgent')}
      data-card={message.id}
      onDoubleClick={(e) => api.getState().open(message.id, rectOf(e.currentTarget))}
    >
      <div className="bcard__head">
        <Avatar name={message.from.name || message.from.email} hue={message.from.hue} size="xs" />
        <span className="bcard__from">{message.from.name || message.from.email}</span>
        {readsUnread(message) && <span className="bcard__dot" />}
      </div>
      <div className="bcard__subject">{message.subject || '—'}</div>
      <div className="bcard__meta">
        {message.attachments.length > 0 && <span>{message.attachments.length} adj.</span>}
        <span className="bcard__day">{formatDay(new Date(message.date), language, now)}</span>
      </div>
    </div>
  );
});

function BoardLane({ lane, messages, now }: { lane: (typeof boardLanes)[number]; messages: Message[]; now: Date }) {
  const { t } = useTexts();
  const drop = useDroppable({ id: lane.id });
  const Icon = LANE_ICON[lane.id];
  return (
    <section ref={drop.setNodeRef} className={cx('lane', drop.isOver && 'lane--over')} data-lane={lane.id}>
      <header className="lane__head">
        <Icon size={15} />
        <span className="lane__title">{t(lane.titleKey)}</span>
        <span className="lane__count">{messages.length}</span>
      </header>
      <div className="lane__cards">
        {messages.length === 0 ? <p className="lane__empty">{t('board.dropHere')}</p> : messages.map((m) => <BoardCard key={m.id} message={m} now={now} />)}
      </div>
    </section>
  );
}

/** The triage table: three lanes across the whole mailbox, moved by dragging. */
export function Board() {
  const api = useMailApi();
  const { t } = useTexts();
  const messages = useMail((s) => s.mailbox?.messages);
  const [active, setActive] = useState<Message | null>(null);
  const [now] = useState(() => new Date());
  const lanes = useMemo(() => laneMessages(messages ?? []), [messages]);
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 6 } }), useSensor(KeyboardSensor));
  if (!messages) return null;
  const start = (e: DragStartEvent) => setActive(messages.find((m) => m.id === e.active.id) ?? null);
  const end = (e: DragEndEvent) => {
    setActive(null);
    const lane = e.over?.id;
    if (isLane(lane)) api.getState().setLane([String(e.active.id)], lane as LaneId);
  };
  return (
    <div className="board">
      <p className="board__hint">{t('empty.board.body')}</p>
      <DndContext sensors={sensors} collisionDetection={closestCorners} onDragStart={start} onDragEnd={end} onDragCancel={() => setActive(null)}>
        <div className="board__lanes">
          {boardLanes.map((l) => (
            <BoardLane key={l.id} lane={l} messages={lanes[l.id]} now={now} />
          ))}
        </div>
        <DragOverlay>{active ? <BoardCard message={active} overlay now={now} /> : null}</DragOverlay>
      </DndContext>
    </div>
  );
}
