// The desk benchmark's page: the real desk over 10,000 messages beside two floors of the
// same rows, all driven through the same kind of store: a plain list drawing every row, and
// a windowed list drawing only the rows in sight, as the desk draws only what is near.
import { memo, useEffect, useState, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { useStore, type StoreApi } from 'zustand';
import '../../theme';
import { declareOtherParts } from '../../theme/fonts';
import { I18nProvider } from '../../i18n';
import type { Message } from '../../model/types';
import { ThemeProvider } from '../../theme/ThemeProvider';
import { Desk } from '../desk/Desk';
import { CommandPalette } from '../palette/CommandPalette';
import { ViewStoreContext, type ViewState } from '../port';
import { benchStore } from './benchStore';
import { bigMailbox } from './bigMailbox';
import { changeInFrame } from './changeInFrame';

export type BenchKind = 'list' | 'window' | 'desk';

const frames = () => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));

const Row = memo(function Row({ m, selected, top }: { m: Message; selected: boolean; top?: number }) {
  return (
    <div
      className={selected ? 'plain__row plain__row--on' : 'plain__row'}
      data-row={m.id}
      style={top == null ? undefined : { position: 'absolute', top, left: 0, right: 0 }}
    >
      <span>{m.from.name}</span>
      <span>{m.subject}</span>
      <span>
        {m.unread ? '●' : ''} {m.date.slice(0, 10)}
      </span>
    </div>
  );
});

function PlainList({ api }: { api: StoreApi<ViewState> }) {
  const messages = useStore(api, (s) => s.mailbox!.messages);
  const selection = useStore(api, (s) => s.selection);
  const set = new Set(selection);
  return (
    <div style={{ height: '100vh', overflow: 'auto' }}>
      {messages.map((m) => (
        <Row key={m.id} m={m} selected={set.has(m.id)} />
      ))}
    </div>
  );
}

const ROW = 28;

function WindowedList({ api }: { api: StoreApi<ViewState> }) {
  const messages = useStore(api, (s) => s.mailbox!.messages);
  const selection = useStore(api, (s) => s.selection);
  const [top, setTop] = useState(0);
  const set = new Set(selection);
  const first = Math.max(0, Math.floor(top / ROW) - 10);
  const last = Math.min(messages.length, Math.ceil((top + window.innerHeight) / ROW) + 10);
  return (
    <div style={{ height: '100vh', overflow: 'auto' }} onScroll={(e) => setTop(e.currentTarget.scrollTop)}>
      <div style={{ position: 'relative', height: messages.length * ROW }}>
        {messages.slice(first, last).map((m, i) => (
          <Row key={m.id} m={m} selected={set.has(m.id)} top={(first + i) * ROW} />
        ))}
      </div>
    </div>
  );
}

/** The floors' palette: a fixed box with a field, shown while the store says the palette is open. */
function PlainPalette({ api }: { api: StoreApi<ViewState> }) {
  const open = useStore(api, (s) => s.commandOpen);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'k') api.getState().setCommandOpen(!api.getState().commandOpen);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [api]);
  if (!open) return null;
  return (
    <div className="pal" style={{ position: 'fixed', top: '12vh', left: '30%', width: 600, height: 400, background: '#fff' }}>
      <input autoFocus />
    </div>
  );
}

let root: Root | null = null;
let kind: BenchKind = 'desk';
let api: (StoreApi<ViewState> & { calls: string[] }) | null = null;

interface Figure {
  /** When the change began, on the page's clock. */
  start: number;
  /** From the change to two animation frames later. */
  total: number;
  /** Until React committed, layout effects included. */
  committed: number;
  /** Elements added, removed or changed in the page. */
  mutations: number;
}

/**
 * Lets the preparation (a sort, a lookup table) run in a task of its own, outside the measure's
 * CPU time, then counts the page's mutations until the returned function is called.
 */
async function startWatching(): Promise<() => number> {
  await new Promise((r) => setTimeout(r, 0));
  let mutations = 0;
  const mo = new MutationObserver((records) => {
    mutations += records.length;
  });
  mo.observe(document.getElementById('root')!, { subtree: true, childList: true, attributes: true, characterData: true });
  return () => {
    mutations += mo.takeRecords().length;
    mo.disconnect();
    return mutations;
  };
}

async function measure(change: () => void): Promise<Figure> {
  const stopWatching = await startWatching();
  // marks bound the measure in a trace of the page
  performance.mark('bench:start');
  const t0 = performance.now();
  flushSync(change);
  const committed = performance.now() - t0;
  await frames();
  const total = performance.now() - t0;
  performance.mark('bench:end');
  return { start: t0, total, committed, mutations: stopWatching() };
}

/**
 * A change made as a frame begins, timed to the end of that frame's rendering. Timed to two
 * animation frames later instead, a change waits for the display's beats: an empty change measured
 * 16.6 to 33 ms, however quick. `frames` is how many beats later the next frame began (1: on time).
 */
async function measureInFrame(change: () => void): Promise<Figure & { frames: number }> {
  const stopWatching = await startWatching();
  const { start, committed, drawn, beats } = await changeInFrame(() => flushSync(change), {
    start: () => performance.mark('bench:start'),
    drawn: () => performance.mark('bench:end'),
  });
  return { start, total: drawn, committed, mutations: stopWatching(), frames: beats };
}

/** Set by `__bench.timeToTwoFrames()`: the changes after a mount are timed the older way, to two frames later. */
let twoFrames = false;
const timed = (change: () => void): Promise<Figure> => (twoFrames ? measure(change) : measureInFrame(change));

let prepared: { count: number; mailbox: ReturnType<typeof bigMailbox> } | null = null;

/** Builds the mailbox ahead of `mount`, so a profile of the mount holds only the mount. */
function prepare(count: number): void {
  prepared = { count, mailbox: bigMailbox(count, new Date(2026, 2, 18, 10, 30)) };
}

async function mount(which: BenchKind, count: number): Promise<Figure & { kept: number }> {
  kind = which;
  const mailbox = prepared?.count === count ? prepared.mailbox : bigMailbox(count, new Date(2026, 2, 18, 10, 30));
  prepared = null;
  // the store's own work as the mailbox loads (it keeps the first folder view), timed and traced apart
  performance.mark('bench:load-start');
  const loading = performance.now();
  const store = benchStore(mailbox);
  const kept = performance.now() - loading;
  performance.mark('bench:load-end');
  api = store;
  root?.unmount();
  root = createRoot(document.getElementById('root')!);
  const body =
    kind === 'desk' ? (
      <div style={{ height: '100vh' }}>
        <Desk />
        <CommandPalette />
      </div>
    ) : (
      <>
        {kind === 'window' ? <WindowedList api={store} /> : <PlainList api={store} />}
        <PlainPalette api={store} />
      </>
    );
  // The program's theme, language and store providers are in place long before a mailbox
  // arrives: they are mounted first, and the measure times the view drawn inside them.
  let show: ((view: ReactNode) => void) | null = null;
  function Slot() {
    const [view, setView] = useState<ReactNode>(null);
    show = setView;
    return view;
  }
  root.render(
    <ThemeProvider>
      <I18nProvider language="es">
        <ViewStoreContext.Provider value={store}>
          <Slot />
        </ViewStoreContext.Provider>
      </I18nProvider>
    </ThemeProvider>,
  );
  await frames();
  const figure = await measure(() => show!(body));
  // as the program's root does once its first screen is drawn
  declareOtherParts();
  return { ...figure, kept };
}

/** Selects `n` messages from the top, as a band or Select all would: the newest for the desk, the first rows for the lists. */
function select(n: number): Promise<Figure> {
  const messages = api!.getState().mailbox!.messages;
  const top = kind === 'desk' ? [...messages].sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0)) : messages;
  const ids = top.slice(0, n).map((m) => m.id);
  return timed(() => api!.getState().setSelection(ids));
}

/** Marks one message in sight read: the store hands every other record on unchanged. */
function markOne(): Promise<Figure> {
  const byId = new Map(api!.getState().mailbox!.messages.map((m) => [m.id, m]));
  const drawn = [...document.querySelectorAll<HTMLElement>('[data-message-drag], [data-row]')].map((el) => el.dataset.messageDrag ?? el.dataset.row!);
  const id = drawn.find((x) => byId.get(x)?.unread);
  if (!id) throw new Error('no unread message in sight');
  return timed(() => api!.getState().markRead([id], true));
}

/** A new unread message comes in at the top, as a sync brings it: the store hands every other record on unchanged. */
function arrive(): Promise<Figure> {
  const mailbox = api!.getState().mailbox!;
  const newest = mailbox.messages.reduce((a, m) => (m.date > a.date ? m : a));
  const arrived = { ...newest, id: `arrived-${mailbox.messages.length}`, date: new Date(Date.parse(newest.date) + 60_000).toISOString(), unread: true };
  return timed(() => api!.setState({ mailbox: { ...mailbox, messages: [arrived, ...mailbox.messages] } }));
}

/** A page of 100 older letters comes in at the end, as "Traer más antiguos" brings it: the store hands every other record on unchanged. */
function older(): Promise<Figure> {
  const mailbox = api!.getState().mailbox!;
  const oldest = mailbox.messages.reduce((a, m) => (m.date < a.date ? m : a));
  const base = Date.parse(oldest.date);
  const page = Array.from({ length: 100 }, (_, i) => ({
    ...oldest,
    id: `older-${mailbox.messages.length + i}`,
    date: new Date(base - (i + 1) * 3_600_000).toISOString(),
    unread: true,
  }));
  return timed(() => api!.setState({ mailbox: { ...mailbox, messages: [...mailbox.messages, ...page] } }));
}

/** Presses Ctrl+K and waits for the palette's box to be in the page, then two frames: when the user sees it. */
async function palette(): Promise<Figure> {
  const shown = new Promise<void>((resolve) => {
    const mo = new MutationObserver(() => {
      if (!document.querySelector('.pal')) return;
      mo.disconnect();
      resolve();
    });
    mo.observe(document.body, { subtree: true, childList: true });
  });
  performance.mark('bench:start');
  const t0 = performance.now();
  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true }));
  await shown;
  const committed = performance.now() - t0;
  await frames();
  const total = performance.now() - t0;
  performance.mark('bench:end');
  flushSync(() => api!.getState().setCommandOpen(false));
  return { start: t0, total, committed, mutations: 0 };
}

/**
 * Resolves once the page has gone `quiet` ms without a change, with the time of its last
 * change: work a render left for later (periods scrolled near, the rest of the rail) is done.
 */
function settle(quiet = 400): Promise<number> {
  return new Promise((resolve) => {
    let last = performance.now();
    let timer = window.setTimeout(done, quiet);
    const mo = new MutationObserver(() => {
      last = performance.now();
      window.clearTimeout(timer);
      timer = window.setTimeout(done, quiet);
    });
    mo.observe(document.getElementById('root')!, { subtree: true, childList: true, attributes: true, characterData: true });
    function done() {
      mo.disconnect();
      resolve(last);
    }
  });
}

Object.assign(window, {
  __bench: {
    prepare,
    timeToTwoFrames: () => {
      twoFrames = true;
    },
    mount,
    select,
    markOne,
    arrive,
    older,
    palette,
    settle,
    drawn: () => document.querySelectorAll('[data-message-drag], [data-row]').length,
    elements: () => document.getElementById('root')!.querySelectorAll('*').length,
  },
});
