import { Archive, Flame, Mailbox as MailboxIcon, MailOpen, Star, Trash2, X } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Button, Segmented, Tooltip } from '../../components/controls';
import type { Message } from '../../model/types';
import { cx } from '../../theme/colors';
import { EnvelopeTile } from '../envelope/EnvelopeTile';
import { prefersReducedMotion } from '../envelope/motion';
import { SelectionBand } from '../envelope/SelectionBand';
import { ctrlClickSelect, useSelectionBand } from '../envelope/useSelectionBand';
import { envelopeWeight } from '../envelope/weight';
import { useMail, useMailApi, useTexts, type Scale } from '../port';
import type { EnvelopeSize } from '../shapes';
import { sideStrips } from './boxes';
import { DeskBoxes } from './DeskBoxes';
import { groupByPeriod, groupLimit, mailboxStats, periodCells, railLabel, type DeskGroup } from './grouping';
import { BundlePile, ThreadPile, useUntie } from './Piles';
import { folderMessages, type FolderView } from '../../model/operations';
import { labelChips } from './visible';
import './desk.css';

const capital = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

function isTextTarget(el: Element | null): boolean {
  if (!el) return false;
  const h = el as HTMLElement;
  return h.isContentEditable || el.matches('input, textarea, select, [role="textbox"], [contenteditable]');
}

function useDeleteKey() {
  const api = useMailApi();
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Delete' && e.key !== 'Backspace') return;
      const s = api.getState();
      if (s.selection.length === 0 || s.composeOpen || s.openId || isTextTarget(document.activeElement)) return;
      e.preventDefault();
      const ids = s.selection;
      s.askDelete(ids);
      api.getState().clearSelection();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [api]);
}

function useSize(ref: React.RefObject<HTMLElement | null>) {
  const [size, setSize] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setSize({ width: el.clientWidth, height: el.clientHeight });
    measure();
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, [ref]);
  return size;
}

export function Desk() {
  const api = useMailApi();
  const { t, language } = useTexts();
  const mailbox = useMail((s) => s.mailbox);
  const folder = useMail((s) => s.folder);
  const query = useMail((s) => s.query);
  const accountId = useMail((s) => s.accountId);
  const labelFilter = useMail((s) => s.labelFilter);
  const scale = useMail((s) => s.scale);
  const focus = useMail((s) => s.focusMode);
  const openId = useMail((s) => s.openId);
  const selection = useMail((s) => s.selection);
  const openBoxId = useMail((s) => s.openBoxId);
  const toggleOpen = useMail((s) => s.toggleOpen);
  const toggleSelect = useMail((s) => s.toggleSelect);
  const scroller = useRef<HTMLDivElement>(null);
  const layerSize = useSize(scroller);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [folded, setFolded] = useState<ReadonlySet<string>>(new Set());
  const [spread, setSpread] = useState<ReadonlySet<string>>(new Set());
  const { untied, untying, untie } = useUntie();
  const band = useSelectionBand();
  useDeleteKey();

  const all = mailbox?.messages;
  const stats = useMemo(() => mailboxStats(all ?? []), [all]);
  const unfiltered = useMemo(
    () => (mailbox ? folderMessages(mailbox, folder as FolderView, query, accountId) : []),
    // the folder view depends on the messages only, not on the rest of the mailbox
    [all, folder, query, accountId],
  );
  const messages = useMemo(
    () => (labelFilter ? unfiltered.filter((m) => m.labels.includes(labelFilter)) : unfiltered),
    [unfiltered, labelFilter],
  );
  const groups = useMemo(() => groupByPeriod(messages, scale, language), [messages, scale, language]);
  const chips = useMemo(() => labelChips(mailbox?.labels ?? [], unfiltered, labelFilter), [mailbox?.labels, unfiltered, labelFilter]);
  const boxes = useMemo(() => (mailbox?.boxes ?? []).filter((b) => !accountId || !b.accountId || b.accountId === accountId), [mailbox?.boxes, accountId]);
  const strips = sideStrips(layerSize.width, boxes);
  const selected = useMemo(() => new Set(selection), [selection]);
  const settings = mailbox?.settings;
  const sizeOf = useCallback(
    (m: Message): EnvelopeSize => {
      const setting = settings?.envelopeSize;
      if (setting && setting !== 'auto') return setting;
      return envelopeWeight(m, {
        threadCount: stats.threadCounts.get(m.threadId) ?? 1,
        senderAffinity: stats.senderShares.get(m.from.email.toLowerCase()) ?? 0,
        focus,
      }).size;
    },
    [settings?.envelopeSize, stats, focus],
  );

  if (!mailbox) return null;
  const unreadInView = messages.filter((m) => m.unread).length;
  const jump = (key: string) => {
    setFolded((f) => {
      if (!f.has(key)) return f;
      const n = new Set(f);
      n.delete(key);
      return n;
    });
    requestAnimationFrame(() => {
      const sc = scroller.current;
      const el = sc?.querySelector<HTMLElement>(`[data-period="${key}"]`);
      if (!sc || !el) return;
      const top = el.getBoundingClientRect().top - sc.getBoundingClientRect().top + sc.scrollTop - 16;
      sc.scrollTo({ top, behavior: prefersReducedMotion() ? 'auto' : 'smooth' });
    });
  };
  const inTrash = folder === 'trash' && messages.length > 0;
  const options = { limit: groupLimit(settings?.density), pileThreads: settings?.pileThreads !== false, groupBy: settings?.groupBy ?? 'none' };

  return (
    <section className="desk" data-desk aria-hidden={openBoxId ? true : undefined} inert={openBoxId ? true : undefined}>
      <PeriodRail
        groups={groups}
        scale={scale}
        onScale={(s) => api.getState().setScale(s)}
        onJump={jump}
        unreadInView={unreadInView}
        onBurnAll={inTrash ? () => api.getState().askDelete(messages.map((m) => m.id)) : null}
      />
      {chips.length > 0 && (
        <div className="chips">
          {chips.map(({ label, count }) => {
            const active = label.id === labelFilter;
            return (
              <button
                key={label.id}
                type="button"
                className={cx('chip', active && 'chip--active')}
                aria-pressed={active}
                aria-label={active ? t('labels.filterClear') : t('labels.filterBy', { name: label.name })}
                onClick={() => api.getState().setLabelFilter(active ? null : label.id)}
              >
                <span className="chip__dot" style={{ background: label.color }} />
                {label.name}
                <span className="chip__count">{count}</span>
              </button>
            );
          })}
        </div>
      )}
      <div
        ref={scroller}
        className="desk__scroll"
        data-desk-scroll
        onPointerDown={band.startBand}
        onPointerMove={band.moveBand}
        onPointerUp={band.endBand}
        onPointerCancel={band.endBand}
        onClickCapture={ctrlClickSelect(toggleSelect)}
      >
        <DeskBoxes boxes={boxes} messages={all ?? []} layer={{ width: layerSize.width, height: Math.max(layerSize.height, 600) }} />
        <div className="desk__grid" data-desk-grid style={{ marginLeft: strips.left, marginRight: strips.right }}>
          {groups.length === 0 && (
            <div className="desk__empty">
              <p className="desk__empty-title">{t('empty.inbox.title')}</p>
              <p>{labelFilter ? t('labels.none') : t('empty.inbox.body')}</p>
            </div>
          )}
          {groups.map((g, gi) => {
            const isFolded = folded.has(g.key);
            return (
              <section key={g.key} className="period" data-period={g.key}>
                <header className="period__head">
                  <button
                    type="button"
                    className={cx('period__mailbox', isFolded && 'period__mailbox--away')}
                    aria-label={`${t(isFolded ? 'desk.openBox' : 'desk.closeBox')} · ${g.label}`}
                    onClick={() =>
                      setFolded((f) => {
                        const n = new Set(f);
                        if (n.has(g.key)) n.delete(g.key);
                        else n.add(g.key);
                        return n;
                      })
                    }
                  >
                    <MailboxIcon size={16} />
                  </button>
                  <h2 className="period__title">{capital(g.label)}</h2>
                  <span className="period__count">{g.messages.length}</span>
                  {g.unread > 0 && <span className="period__unread">{g.unread}</span>}
                  {isFolded && <span className="period__away">{t('desk.groupAway')}</span>}
                </header>
                {!isFolded && (
                  <LazyBody eager={gi < EAGER_PERIODS} estimate={estimateHeight(g.messages.length, options.limit, expanded.has(g.key))}>
                    {() => {
                      const { cells, hidden } = periodCells(g, options, { expanded: expanded.has(g.key), untied, spread });
                      return (
                        <>
                          <div className="period__grid">
                            {cells.map((c, i) =>
                              c.kind === 'thread' ? (
                                <div key={c.key} className="tile tile--wide">
                                  <ThreadPile thread={c.thread} untying={untying.has(c.thread.key)} onUntie={untie} />
                                </div>
                              ) : c.kind === 'bundle' ? (
                                <div key={c.key} className="tile tile--wide">
                                  <BundlePile bundleId={c.bundleId} messages={c.messages} onSpread={(id) => setSpread((s) => new Set(s).add(id))} />
                                </div>
                              ) : (
                                <EnvelopeTile
                                  key={c.key}
                                  message={c.message}
                                  size={sizeOf(c.message)}
                                  open={openId === c.message.id}
                                  selected={selected.has(c.message.id)}
                                  onOpen={toggleOpen}
                                  onSelect={toggleSelect}
                                  index={i}
                                  faded={focus && !c.message.unread && !c.message.starred && c.message.priority === 'low'}
                                />
                              ),
                            )}
                          </div>
                          {hidden > 0 && (
                          <button type="button" className="period__more" onClick={() => setExpanded((s) => new Set(s).add(g.key))}>
                            {t('common.andMore')} {hidden}
                          </button>
                          )}
                        </>
                      );
                    }}
                  </LazyBody>
                )}
              </section>
            );
          })}
        </div>
        <SelectionBand bandRef={band.bandRef} />
      </div>
      <SelectionBar />
    </section>
  );
}

// Periods far below the fold wait as placeholders of about their height until scrolled near.
const EAGER_PERIODS = 3;

function estimateHeight(count: number, limit: number, expanded: boolean): number {
  const shown = expanded ? count : Math.min(count, limit);
  return Math.ceil(shown / 3) * 188 + (count > limit && !expanded ? 48 : 0);
}

function LazyBody({ eager, estimate, children }: { eager: boolean; estimate: number; children: () => React.ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState(eager);
  useEffect(() => {
    const el = ref.current;
    if (shown || !el) return;
    const io = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && setShown(true), { rootMargin: '1200px 0px' });
    io.observe(el);
    return () => io.disconnect();
  }, [shown]);
  return shown ? <>{children()}</> : <div ref={ref} style={{ height: estimate }} aria-hidden="true" />;
}

function PeriodRail(props: {
  groups: DeskGroup[];
  scale: Scale;
  onScale(s: Scale): void;
  onJump(key: string): void;
  unreadInView: number;
  onBurnAll: (() => void) | null;
}) {
  const { t, language } = useTexts();
  const { groups, scale } = props;
  return (
    <div className={cx('rail', props.onBurnAll && 'rail--wrap')}>
      <Segmented
        size="sm"
        label={t('scale.rail')}
        value={scale}
        onChange={props.onScale}
        choices={[
          { value: 'day', label: t('scale.day') },
          { value: 'week', label: t('scale.week') },
          { value: 'month', label: t('scale.month') },
        ]}
      />
      <div className="rail__capsules">
        {groups.length === 0 && <span className="rail__capsule">—</span>}
        {groups.map((g) => {
          const l = railLabel(new Date(g.start), scale, language);
          return (
            <button key={g.key} type="button" className="rail__capsule" onClick={() => props.onJump(g.key)} aria-label={g.label}>
              <span>{l.main}</span>
              {l.sub && <span className="rail__sub">{l.sub}</span>}
              {g.unread > 0 && <span className="rail__dot" />}
            </button>
          );
        })}
      </div>
      {props.unreadInView > 0 && (
        <span className="rail__unread">
          {props.unreadInView} {t('common.unread')}
        </span>
      )}
      <Button size="sm" variant="ghost" disabled={groups.length < 2} onClick={() => groups[1] && props.onJump(groups[1].key)}>
        {t('common.previous')}
      </Button>
      <Button size="sm" variant="ghost" disabled={groups.length === 0} onClick={() => groups[0] && props.onJump(groups[0].key)}>
        {t('common.next')}
      </Button>
      {props.onBurnAll && (
        <Tooltip label={t('trash.burnAllHint')}>
          <Button size="sm" variant="danger" onClick={props.onBurnAll}>
            <Flame size={14} />
            {t('trash.burnAll')}
          </Button>
        </Tooltip>
      )}
    </div>
  );
}

function SelectionBar() {
  const api = useMailApi();
  const { t } = useTexts();
  const count = useMail((s) => s.selection.length);
  if (count === 0) return null;
  const act = (fn: (ids: string[]) => void, clear = true) => () => {
    const ids = api.getState().selection;
    fn(ids);
    if (clear) api.getState().clearSelection();
  };
  return (
    <div className="selbar" role="toolbar" aria-label={t('common.selected')} data-selection-bar>
      <span className="selbar__count">
        <strong>{count}</strong> {t('common.selected')}
      </span>
      <Button size="sm" variant="ghost" onClick={act((ids) => api.getState().archive(ids))}>
        <Archive size={14} />
        {t('mail.archive')}
      </Button>
      <Button size="sm" variant="ghost" onClick={act((ids) => api.getState().markRead(ids, true))}>
        <MailOpen size={14} />
        {t('mail.markRead')}
      </Button>
      <Button size="sm" variant="ghost" onClick={act((ids) => ids.forEach((id) => api.getState().toggleStar(id)), false)}>
        <Star size={14} />
        {t('mail.star')}
      </Button>
      <Button size="sm" variant="ghost" onClick={act((ids) => api.getState().askDelete(ids))}>
        <Trash2 size={14} />
        {t('mail.delete')}
      </Button>
      <Tooltip label={t('common.close')}>
        <Button size="icon-sm" variant="ghost" aria-label={t('common.close')} onClick={() => api.getState().clearSelection()}>
          <X size={14} />
        </Button>
      </Tooltip>
    </div>
  );
}
