import { Archive, Flame, History, MailOpen, Star, Trash2, X } from 'lucide-react';
import { memo, useCallback, useDeferredValue, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Button, Segmented, Tooltip } from '../../components/controls';
import { isTextField } from '../../components/textField';
import type { Label, Message } from '../../model/types';
import { labelDisplayName } from '../../model/labelText';
import { cx } from '../../theme/colors';
import { SelectionBand } from '../envelope/SelectionBand';
import { ctrlClickSelect, useSelectionBand } from '../envelope/useSelectionBand';
import { deskEnvelopeSize } from '../envelope/weight';
import { countedKey, useMail, useMailApi, useTexts, type Scale } from '../port';
import type { EnvelopeSize } from '../shapes';
import { sideStrips } from './boxes';
import { GridMessageMenu } from '../menus/MessageMenu';
import { DeskBoxes } from './DeskBoxes';
import { NewBoxPopover } from '../boxes/NewBoxPopover';
import {
  estimateHeight,
  extendGroups,
  gridColumns,
  groupByPeriod,
  groupLimit,
  patchGroups,
  railLabel,
  railPeriods,
  reuseGroups,
  type DeskGroup,
} from './grouping';
import { loadDeskFonts } from './fonts';
import { Period } from './Period';
import { useDeskWindow } from './useDeskWindow';
import { useIdleReady } from './useIdleReady';
import { useObservedSize } from './useObservedSize';
import { useUntie } from './Piles';
import { forAccount, keptFolderHead, keptMailStats, type FolderView, type HeadView } from '../../model/operations';
import { olderKey } from '../../model/folderView';
import { labelChips, labelCounts, type LabelCounts } from './visible';
import './desk.css';

loadDeskFonts();

/** The grid's columns for the window's width, drawn again when a resize changes them. */
function useGridColumns(): number {
  const [columns, setColumns] = useState(() => gridColumns(window.innerWidth));
  useEffect(() => {
    const onResize = () => setColumns(gridColumns(window.innerWidth));
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return columns;
}

function useDeleteKey() {
  const api = useMailApi();
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Delete' && e.key !== 'Backspace') return;
      const s = api.getState();
      if (s.selection.length === 0 || s.composeOpen || s.openId || isTextField(document.activeElement)) return;
      e.preventDefault();
      const ids = s.selection;
      s.askDelete(ids);
      api.getState().clearSelection();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [api]);
}

interface Grouped {
  messages: readonly Message[];
  complete: boolean;
  scale: Scale;
  language: string;
  groups: DeskGroup<Message>[];
}

/**
 * The periods, patched from those last drawn when records were only replaced (a message
 * marked read), else grouped afresh; either way a period whose records did not change stays
 * the same object. Patched from what was committed, not from a render that may be dropped.
 * Of a view's newest part, the last period is left out: older records of it may not be there.
 */
function useGroups(view: HeadView, scale: Scale, language: string): DeskGroup<Message>[] {
  const committed = useRef<Grouped | null>(null);
  const { messages, odd, complete } = view;
  const grouped = useMemo((): Grouped => {
    const before = committed.current;
    const same = before && before.scale === scale && before.language === language;
    const patched =
      same &&
      before.complete === complete &&
      (patchGroups(before.messages, before.groups, messages, scale) ||
        // a page of older mail leaves every period but the oldest as it was
        (complete && odd === 0 && extendGroups(before.messages, before.groups, messages, scale, language)));
    if (patched) return { messages, complete, scale, language, groups: patched };
    const all = groupByPeriod(messages, scale, language, odd === 0);
    const groups = reuseGroups(same ? before.groups : [], complete ? all : all.slice(0, -1));
    return { messages, complete, scale, language, groups };
  }, [messages, odd, complete, scale, language]);
  useLayoutEffect(() => {
    committed.current = grouped;
  }, [grouped]);
  return grouped.groups;
}

/** The periods' keys, the same array while they stay the same (a read mark changes none). */
function usePeriodKeys(groups: readonly DeskGroup[]): readonly string[] {
  const kept = useRef<readonly string[]>([]);
  return useMemo(() => {
    const before = kept.current;
    if (before.length === groups.length && groups.every((g, i) => g.key === before[i])) return before;
    return (kept.current = groups.map((g) => g.key));
  }, [groups]);
}

/** Messages per label in the folder view, counted again only for the records a change replaced. */
function useLabelCounts(unfiltered: readonly Message[], wanted: boolean): ReadonlyMap<string, number> {
  const kept = useRef<LabelCounts | null>(null);
  return useMemo(() => {
    // no label to show: nothing to count over the whole folder
    if (!wanted) return NO_COUNTS;
    const next = labelCounts(unfiltered, kept.current);
    kept.current = next;
    return next.counts;
  }, [unfiltered, wanted]);
}

/** How many messages each period holds, the same array while none changes. */
function usePeriodSizes(groups: readonly DeskGroup[]): readonly number[] {
  const kept = useRef<readonly number[]>([]);
  return useMemo(() => {
    const before = kept.current;
    if (before.length === groups.length && groups.every((g, i) => g.messages.length === before[i])) return before;
    return (kept.current = groups.map((g) => g.messages.length));
  }, [groups]);
}

const NO_VIEW: HeadView = { messages: [], unread: 0, odd: 0, total: 0, complete: true, records: [] };
/** Periods the first draw needs whole: more than fill the desk before it has measured any. */
const FIRST_PERIODS = 8;
const NO_LABELS: readonly Label[] = [];
const NO_COUNTS: ReadonlyMap<string, number> = new Map();

const toggled = (key: string) => (s: ReadonlySet<string>) => {
  const n = new Set(s);
  if (n.has(key)) n.delete(key);
  else n.add(key);
  return n;
};

export function Desk() {
  const api = useMailApi();
  const { t, language } = useTexts();
  const mailbox = useMail((s) => s.mailbox);
  const folder = useMail((s) => s.folder);
  // Typing in the search field stays quick: the desk follows the text in a render that yields.
  const query = useDeferredValue(useMail((s) => s.query));
  const accountId = useMail((s) => s.accountId);
  const labelFilter = useMail((s) => s.labelFilter);
  const scale = useMail((s) => s.scale);
  const focus = useMail((s) => s.focusMode);
  const openBoxId = useMail((s) => s.openBoxId);
  const toggleSelect = useMail((s) => s.toggleSelect);
  const scroller = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [folded, setFolded] = useState<ReadonlySet<string>>(new Set());
  const [spread, setSpread] = useState<ReadonlySet<string>>(new Set());
  const { untied, untying, untie } = useUntie();
  const band = useSelectionBand();
  useDeleteKey();
  // The first draw sorts only the newest part of a large view it does not know yet; the whole
  // view follows once the page is idle, or at once when the desk is scrolled, clicked or typed in.
  const [wanted, setWanted] = useState(false);
  const whole = useIdleReady(wanted);
  const enough = useMemo(
    () => (whole ? null : (head: readonly Message[]) => groupByPeriod(head, scale, language, true).length > FIRST_PERIODS),
    [whole, scale, language],
  );

  const all = mailbox?.messages;
  // the statistics and folder views are kept along the mailbox's changes, not worked out here
  const stats = useMemo(() => keptMailStats(all ?? NO_VIEW.messages), [all]);
  const unfilteredView = useMemo(
    () => (mailbox ? keptFolderHead(mailbox, folder as FolderView, query, accountId, undefined, enough) : NO_VIEW),
    // the folder view depends on the messages only, not on the rest of the mailbox
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [all, folder, query, accountId, enough],
  );
  const view = useMemo(
    () => (mailbox && labelFilter ? keptFolderHead(mailbox, folder as FolderView, query, accountId, labelFilter, null) : unfilteredView),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [unfilteredView, labelFilter],
  );
  const groups = useGroups(view, scale, language);
  const wantWhole = view.complete ? undefined : () => setWanted(true);
  const labels = mailbox?.labels ?? NO_LABELS;
  const counts = useLabelCounts(unfilteredView.records, labels.length > 0);
  const chips = useMemo(() => labelChips(labels, counts, labelFilter), [labels, counts, labelFilter]);
  const boxes = useMemo(() => forAccount(mailbox?.boxes ?? [], accountId), [mailbox?.boxes, accountId]);
  // the layer's size places boxes and makes room for them: without boxes nothing drawn depends on it
  const layerSize = useObservedSize(scroller, boxes.length > 0);
  const strips = sideStrips(layerSize.width, boxes);
  const columns = useGridColumns();
  const layer = useMemo(() => ({ width: layerSize.width, height: Math.max(layerSize.height, 600) }), [layerSize.width, layerSize.height]);
  const settings = mailbox?.settings;
  const fixedSize = settings?.envelopeSize && settings.envelopeSize !== 'auto' ? settings.envelopeSize : null;
  // Weights by message record: a record that did not change keeps its size without a new sum.
  const sizeOf = useMemo(() => {
    const weights = new WeakMap<Message, EnvelopeSize>();
    return (m: Message): EnvelopeSize => {
      if (fixedSize) return fixedSize;
      let size = weights.get(m);
      if (!size) {
        size = deskEnvelopeSize(m, focus, stats);
        weights.set(m, size);
      }
      return size;
    };
  }, [fixedSize, stats, focus]);
  const density = settings?.density;
  const pileThreads = settings?.pileThreads !== false;
  const groupBy = settings?.groupBy ?? 'none';
  const workWeekOnly = settings?.workWeekOnly === true;
  const railGroups = useMemo(() => railPeriods(groups, scale, workWeekOnly), [groups, scale, workWeekOnly]);
  const options = useMemo(() => ({ limit: groupLimit(density), pileThreads, groupBy }), [density, pileThreads, groupBy]);
  // Only the periods near the part in sight are drawn; the others are spacers of their heights.
  const keys = usePeriodKeys(groups);
  const sizes = usePeriodSizes(groups);
  // from the periods' sizes only: a read mark leaves every height, and so the drawn range, as it was
  const estimate = useCallback(
    (i: number) => estimateHeight(sizes[i], options.limit, expanded.has(keys[i]), folded.has(keys[i]), columns),
    [keys, sizes, options.limit, expanded, folded, columns],
  );
  const win = useDeskWindow(scroller, column, keys, estimate, `${scale} ${columns} ${options.limit} ${pileThreads} ${groupBy}`);
  const { jump: jumpTo } = win;
  const unreadInView = view.unread;
  const inTrash = folder === 'trash' && view.total > 0;
  const burnAll = useMemo(() => {
    if (!inTrash || !mailbox) return null;
    // every message of the view, not only the part drawn first
    return () => api.getState().askDelete(keptFolderHead(mailbox, 'trash', query, accountId, labelFilter ?? undefined, null).messages.map((m) => m.id));
  }, [inTrash, mailbox, query, accountId, labelFilter, api]);
  const setScale = useCallback((s: Scale) => api.getState().setScale(s), [api]);
  const fold = useCallback((key: string) => setFolded(toggled(key)), []);
  const expand = useCallback((key: string) => setExpanded((s) => new Set(s).add(key)), []);
  const spreadBundle = useCallback((id: string) => setSpread((s) => new Set(s).add(id)), []);
  const jump = useCallback(
    (key: string) => {
      setFolded((f) => {
        if (!f.has(key)) return f;
        const n = new Set(f);
        n.delete(key);
        return n;
      });
      requestAnimationFrame(() => jumpTo(keys.indexOf(key)));
    },
    [jumpTo, keys],
  );

  if (!mailbox) return null;

  return (
    <section
      className="desk"
      data-desk
      aria-hidden={openBoxId ? true : undefined}
      inert={openBoxId ? true : undefined}
      onPointerDownCapture={wantWhole}
      onWheelCapture={wantWhole}
      onKeyDownCapture={wantWhole}
    >
      <PeriodRail groups={railGroups} scale={scale} onScale={setScale} onJump={jump} unreadInView={unreadInView} onBurnAll={burnAll} />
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
                aria-label={active ? t('labels.filterClear') : t('labels.filterBy', { name: labelDisplayName(label, t) })}
                onClick={() => api.getState().setLabelFilter(active ? null : label.id)}
              >
                <span className="chip__dot" style={{ background: label.color }} />
                {labelDisplayName(label, t)}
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
        {/* the messages only count what the boxes hold: with no box, a read mark does not draw them again */}
        <DeskBoxes boxes={boxes} messages={boxes.length > 0 ? (all ?? NO_VIEW.messages) : NO_VIEW.messages} layer={layer} />
        <GridMessageMenu surface="envelope">
          <div ref={column} className="desk__grid" data-desk-grid style={{ marginLeft: strips.left, marginRight: strips.right }}>
            {groups.length === 0 && (
              <div className="desk__empty">
                <p className="desk__empty-title">{query.trim() ? t('empty.search.title') : t('empty.inbox.title')}</p>
                <p>{labelFilter ? t('labels.none') : query.trim() ? t('empty.search.body') : t('empty.inbox.body')}</p>
              </div>
            )}
            {win.before > 0 && <div className="desk__spacer" style={{ height: win.before }} aria-hidden="true" />}
            {groups.slice(win.first, win.last).map((g) => (
              <Period
                key={g.key}
                group={g}
                watch={win.watch}
                folded={folded.has(g.key)}
                expanded={expanded.has(g.key)}
                options={options}
                untied={untied}
                untying={untying}
                spread={spread}
                focus={focus}
                sizeOf={sizeOf}
                onFold={fold}
                onExpand={expand}
                onUntie={untie}
                onSpread={spreadBundle}
              />
            ))}
            {win.after > 0 && <div className="desk__spacer" style={{ height: win.after }} aria-hidden="true" />}
            {groups.length > 0 && <OlderMail />}
          </div>
        </GridMessageMenu>
        <SelectionBand bandRef={band.bandRef} />
      </div>
      {/* in the desk, not in its scrolling layer: it stays at the bottom left */}
      <NewBoxPopover layerWidth={layer.width} />
      <SelectionBar />
    </section>
  );
}

/**
 * Under the periods: the server keeps older mail than the first sync brought, and this brings
 * the next part of it, until the server has nothing older for the shown account and folder.
 */
const OlderMail = memo(function OlderMail() {
  const { t } = useTexts();
  const api = useMailApi();
  const imap = useMail((s) => s.origin.kind === 'imap');
  const loading = useMail((s) => s.loadingOlder);
  const done = useMail((s) => s.olderDone.includes(olderKey(s.accountId, s.folder)));
  if (!imap) return null;
  return (
    <div className="desk__older" data-desk-older>
      {done ? (
        <p className="desk__older-done" data-older-done>
          {t('mail.olderDone')}
        </p>
      ) : (
        <Tooltip label={t('mail.olderHint')}>
          <Button size="sm" variant="ghost" disabled={loading} aria-busy={loading || undefined} onClick={() => api.getState().loadOlder()}>
            <History size={14} />
            {t('mail.older')}
          </Button>
        </Tooltip>
      )}
    </div>
  );
});

// about as many capsules as the rail shows, and how close to its end the next ones are drawn
const RAIL_STRETCH = 40;
const RAIL_AHEAD = 400;

const PeriodRail = memo(function PeriodRail(props: {
  groups: DeskGroup[];
  scale: Scale;
  onScale(s: Scale): void;
  onJump(key: string): void;
  unreadInView: number;
  onBurnAll: (() => void) | null;
}) {
  const { t } = useTexts();
  const { groups, scale } = props;
  // the same choices each render, so the rail is not drawn again for new ones
  const choices = useMemo(
    () => [
      { value: 'day' as const, label: t('scale.day') },
      { value: 'week' as const, label: t('scale.week') },
      { value: 'month' as const, label: t('scale.month') },
    ],
    [t],
  );
  // The capsules are drawn a stretch at a time, as the rail is scrolled towards its end.
  const [shown, setShown] = useState(RAIL_STRETCH);
  const more = (e: React.UIEvent<HTMLElement>) => {
    const el = e.currentTarget;
    if (shown < groups.length && el.scrollLeft + el.clientWidth > el.scrollWidth - RAIL_AHEAD) setShown((n) => n + RAIL_STRETCH);
  };
  return (
    <div className={cx('rail', props.onBurnAll && 'rail--wrap')}>
      <Segmented size="sm" label={t('scale.rail')} value={scale} onChange={props.onScale} choices={choices} />
      <div className="rail__capsules" onScroll={more}>
        {groups.length === 0 && <span className="rail__capsule">—</span>}
        {groups.slice(0, shown).map((g) => (
          <RailCapsule key={g.key} periodKey={g.key} label={g.label} start={g.start} unread={g.unread > 0} scale={scale} onJump={props.onJump} />
        ))}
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
});

const RailCapsule = memo(function RailCapsule(props: {
  periodKey: string;
  label: string;
  start: string;
  unread: boolean;
  scale: Scale;
  onJump(key: string): void;
}) {
  const { language } = useTexts();
  const l = railLabel(new Date(props.start), props.scale, language);
  return (
    <button type="button" className="rail__capsule" onClick={() => props.onJump(props.periodKey)} aria-label={props.label}>
      <span>{l.main}</span>
      {l.sub && <span className="rail__sub">{l.sub}</span>}
      {props.unread && <span className="rail__dot" />}
    </button>
  );
});

/**
 * The bar of what to do with the selection. Drawn once the desk is idle and kept, hidden while
 * nothing is selected: the first selection then only shows it, instead of building it (and
 * styling it cold) in the frame the user waits on. Only the count follows the selection.
 */
const SelectionBar = memo(function SelectionBar() {
  const { t } = useTexts();
  const count = useMail((s) => s.selection.length);
  const ready = useIdleReady(count > 0);
  if (!ready) return null;
  const shown = count > 0;
  return (
    <div
      className={cx('selbar', shown && 'selbar--on')}
      role="toolbar"
      aria-label={t('common.selected')}
      aria-hidden={shown ? undefined : true}
      inert={shown ? undefined : true}
      data-selection-bar
    >
      <span className="selbar__check" aria-hidden="true" />
      <span className="selbar__count">
        <strong>{count}</strong> {t(countedKey('common.selected', count))}
      </span>
      <SelectionActions />
    </div>
  );
});

const SelectionActions = memo(function SelectionActions() {
  const api = useMailApi();
  const { t } = useTexts();
  const act =
    (fn: (ids: string[]) => void, clear = true) =>
    () => {
      const ids = api.getState().selection;
      fn(ids);
      if (clear) api.getState().clearSelection();
    };
  return (
    <>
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
    </>
  );
});
