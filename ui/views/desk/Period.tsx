import { Mailbox as MailboxIcon } from 'lucide-react';
import { memo, useEffect, useMemo, useRef } from 'react';
import type { Message } from '../../model/types';
import { cx } from '../../theme/colors';
import { EnvelopeTile } from '../envelope/EnvelopeTile';
import { useMail, useTexts } from '../port';
import type { EnvelopeSize } from '../shapes';
import { periodCells, type DeskGroup } from './grouping';
import { BundlePile, ThreadPile } from './Piles';

export interface CellOptions {
  limit: number;
  pileThreads: boolean;
  groupBy: string;
}

export interface PeriodProps {
  group: DeskGroup<Message>;
  /** Follows the period's drawn height, for the periods not drawn around it. */
  watch(el: HTMLElement): () => void;
  folded: boolean;
  expanded: boolean;
  options: CellOptions;
  untied: ReadonlySet<string>;
  untying: ReadonlySet<string>;
  spread: ReadonlySet<string>;
  focus: boolean;
  sizeOf(m: Message): EnvelopeSize;
  onFold(key: string): void;
  onExpand(key: string): void;
  onUntie(key: string, delay: number): void;
  onSpread(bundleId: string): void;
}

const capital = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

/** One period of the desk: its heading and, unless folded, its grid. */
export const Period = memo(function Period(props: PeriodProps) {
  const { t } = useTexts();
  const { group: g, folded, watch } = props;
  const ref = useRef<HTMLElement>(null);
  useEffect(() => watch(ref.current!), [watch]);
  return (
    <section ref={ref} className="period" data-period={g.key}>
      <header className="period__head">
        <button
          type="button"
          className={cx('period__mailbox', folded && 'period__mailbox--away')}
          aria-label={`${t(folded ? 'desk.openBox' : 'desk.closeBox')} · ${g.label}`}
          onClick={() => props.onFold(g.key)}
        >
          <MailboxIcon size={16} />
        </button>
        <h2 className="period__title">{capital(g.label)}</h2>
        <span className="period__count">{g.messages.length}</span>
        {g.unread > 0 && <span className="period__unread">{g.unread}</span>}
        {folded && <span className="period__away">{t('desk.groupAway')}</span>}
      </header>
      {!folded && <PeriodBody {...props} />}
    </section>
  );
});

const PeriodBody = memo(function PeriodBody({ group, expanded, options, untied, untying, spread, focus, sizeOf, onExpand, onUntie, onSpread }: PeriodProps) {
  const { t } = useTexts();
  const { cells, hidden } = useMemo(() => periodCells(group, options, { expanded, untied, spread }), [group, options, expanded, untied, spread]);
  return (
    <>
      <div className="period__grid">
        {cells.map((c, i) =>
          c.kind === 'thread' ? (
            <div key={c.key} className="tile tile--wide">
              <ThreadPile thread={c.thread} untying={untying.has(c.thread.key)} onUntie={onUntie} />
            </div>
          ) : c.kind === 'bundle' ? (
            <div key={c.key} className="tile tile--wide">
              <BundlePile bundleId={c.bundleId} messages={c.messages} onSpread={onSpread} />
            </div>
          ) : (
            <DeskTile
              key={c.key}
              message={c.message}
              size={sizeOf(c.message)}
              index={i}
              faded={focus && !c.message.unread && !c.message.starred && c.message.priority === 'low'}
            />
          ),
        )}
      </div>
      {hidden > 0 && (
        <button type="button" className="period__more" onClick={() => onExpand(group.key)}>
          {t('common.andMore')} {hidden}
        </button>
      )}
    </>
  );
});

/**
 * An envelope that watches only its own open state (its menu is the desk's one; its select button follows the
 * selection alone), so an opening redraws the envelope it changes and a selection no envelope at all.
 */
const DeskTile = memo(function DeskTile({ message, size, index, faded }: { message: Message; size: EnvelopeSize; index: number; faded: boolean }) {
  const open = useMail((s) => s.openId === message.id);
  const toggleOpen = useMail((s) => s.toggleOpen);
  const toggleSelect = useMail((s) => s.toggleSelect);
  return <EnvelopeTile message={message} size={size} open={open} onOpen={toggleOpen} onSelect={toggleSelect} index={index} faded={faded} menu={false} />;
});
