// Several cards at once: the newest in front, each with its own time on screen.
import { useEffect, useRef, type CSSProperties } from 'react';
import type { Notice } from '../notice';
import { NoticeCard, type NoticeLabels } from './NoticeCard';
import { PausableTimer } from './pausableTimer';
import { stackLook } from './stackOrder';
import { useShownCards } from './useStack';

export type Placement = 'bottom-right' | 'bottom-left' | 'top-right' | 'top-left';

/** Gives a card its timer; the pointer over it, or the focus inside it, stops the clock. */
export function useCardTimer(duration: number, onExpire: () => void) {
  const expire = useRef(onExpire);
  expire.current = onExpire;
  const timer = useRef<PausableTimer | null>(null);
  useEffect(() => {
    const t = new PausableTimer(duration, () => expire.current());
    timer.current = t;
    return () => t.cancel();
  }, [duration]);
  return {
    onPointerEnter: () => timer.current?.pause(),
    onPointerLeave: () => timer.current?.resume(),
    onFocus: () => timer.current?.pause(),
    onBlur: () => timer.current?.resume(),
  };
}

type SlotProps = Pick<NoticeStackProps, 'labels' | 'nowLabel' | 'onOpen' | 'onDismiss' | 'onExpire' | 'onSnooze' | 'onDiscard'> & {
  notice: Notice;
  index: number;
  closing: boolean;
};

function Slot({ notice, index, closing, labels, nowLabel, onOpen, onDismiss, onExpire, onSnooze, onDiscard }: SlotProps) {
  const handlers = useCardTimer(closing ? 0 : notice.notice.duration, () => onExpire(notice));
  const look = stackLook(index);
  const isEvent = notice.content.kind === 'event';
  const style: CSSProperties = { opacity: look.opacity, transform: `translateY(${look.drop}px) scale(${look.scale})`, zIndex: look.layer };
  return (
    <div className="notice-stack__slot" data-closing={closing} inert={closing} style={style} {...handlers}>
      <NoticeCard
        notice={notice.notice}
        content={notice.content}
        labels={labels}
        nowLabel={nowLabel}
        onOpen={closing ? undefined : () => onOpen(notice)}
        onDismiss={() => !closing && onDismiss(notice)}
        onSnooze={isEvent && onSnooze ? () => !closing && onSnooze(notice) : undefined}
        onDiscard={isEvent && onDiscard ? () => !closing && onDiscard(notice) : undefined}
      />
    </div>
  );
}

export interface NoticeStackProps {
  notices: readonly Notice[];
  placement?: Placement;
  labels: NoticeLabels;
  nowLabel: string;
  onOpen(notice: Notice): void;
  onDismiss(notice: Notice): void;
  onExpire(notice: Notice): void;
  onSnooze?(notice: Notice): void;
  onDiscard?(notice: Notice): void;
  inline?: boolean;
}

const keyOf = (n: Notice) => n.content.key;

export function NoticeStack({ notices, placement = 'bottom-right', inline = false, ...rest }: NoticeStackProps) {
  const shown = useShownCards(notices, keyOf, 200);
  return (
    <div className={`notice-stack${inline ? '' : ' notice-stack--fixed'}`} data-placement={placement} role="status" aria-live="polite">
      {shown.map((card, i) => (
        <Slot key={card.key} notice={card.item} index={i} closing={card.closing} {...rest} />
      ))}
    </div>
  );
}
