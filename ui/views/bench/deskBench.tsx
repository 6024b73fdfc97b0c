// The desk benchmark's page: the real desk over 10,000 messages beside a plain list of the
// same rows, both driven through the same kind of store.
import { memo } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { useStore, type StoreApi } from 'zustand';
import '../../theme';
import { I18nProvider } from '../../i18n';
import type { Message } from '../../model/types';
import { ThemeProvider } from '../../theme/ThemeProvider';
import { Desk } from '../desk/Desk';
import { ViewStoreContext, type ViewState } from '../port';
import { benchStore } from './benchStore';
import { bigMailbox } from './bigMailbox';

const frames = () => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));

const Row = memo(function Row({ m, selected }: { m: Message; selected: boolean }) {
  return (
    <div className={selected ? 'plain__row plain__row--on' : 'plain__row'}>
      <span>{m.from.name}</span>
      <span>{m.subject}</span>
      <span>{m.date.slice(0, 10)}</span>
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

let root: Root | null = null;
let api: (StoreApi<ViewState> & { calls: string[] }) | null = null;

async function mount(kind: 'desk' | 'list', count: number) {
  const mailbox = bigMailbox(count, new Date(2026, 2, 18, 10, 30));
  const store = benchStore(mailbox);
  api = store;
  root?.unmount();
  root = createRoot(document.getElementById('root')!);
  const t0 = performance.now();
  flushSync(() => root!.render(
    <ThemeProvider>
      <I18nProvider language="es">
        <ViewStoreContext.Provider value={store}>{kind === 'desk' ? <div style={{ height: '100vh' }}><Desk /></div> : <PlainList api={store} />}</ViewStoreContext.Provider>
      </I18nProvider>
    </ThemeProvider>,
  ));
  const committed = performance.now() - t0;
  await frames();
  return { total: performance.now() - t0, committed };
}

async function select(n: number) {
  const ids = api!.getState().mailbox!.messages.slice(0, n).map((m) => m.id);
  const t0 = performance.now();
  flushSync(() => api!.getState().setSelection(ids));
  const committed = performance.now() - t0;
  await frames();
  return { total: performance.now() - t0, committed };
}

Object.assign(window, {
  __bench: { mount, select, tiles: () => document.querySelectorAll('[data-message-drag], .plain__row').length },
});
