// A store with the state the desk reads, for benchmarks and screenshots outside the app:
// selection, opening and marking read act, everything else only records that it was called.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { setReadState } from '../../model/operations';
import type { Mailbox } from '../../model/types';
import type { ViewState } from '../port';

export function benchStore(mailbox: Mailbox, over: Partial<ViewState> = {}): StoreApi<ViewState> & { calls: string[] } {
  const calls: string[] = [];
  const record = (name: string) => () => {
    calls.push(name);
  };
  const api = createStore<ViewState>()((set, get) => ({
    mailbox,
    ready: true,
    page: 'mail',
    view: 'desk',
    folder: 'inbox',
    accountId: '',
    query: '',
    labelFilter: null,
    selection: [],
    openId: null,
    scale: 'day',
    focusMode: false,
    commandOpen: false,
    composeOpen: false,
    confirmDelete: null,
    burning: [],
    openBoxId: null,
    boxPulse: {},
    letterWindows: [],
    origin: { kind: 'fake', label: 'demo', simulated: true },
    syncError: null,
    pendingOps: 0,
    refreshing: false,
    syncProgress: null,
    accountAlerts: [],
    accountPulse: 0,
    loadingOlder: false,
    olderDone: [],
    setPage: (page) => set({ page, selection: [] }),
    setView: (view) => set({ view }),
    setFolder: (folder) => set({ folder, view: 'desk', page: 'mail', selection: [], labelFilter: null }),
    setAccount: (accountId) => set({ accountId }),
    setScale: (scale) => set({ scale }),
    open: (id) => set({ openId: id }),
    toggleOpen: (id) => set({ openId: get().openId === id ? null : id }),
    toggleSelect: (id) => set({ selection: get().selection.includes(id) ? get().selection.filter((x) => x !== id) : [...get().selection, id] }),
    setSelection: (ids) => set({ selection: [...new Set(ids)] }),
    clearSelection: () => set({ selection: [] }),
    archive: record('archive'),
    askDelete: record('askDelete'),
    cancelDelete: () => set({ confirmDelete: null }),
    burn: record('burn'),
    markRead: (ids, read = true) => {
      const current = get().mailbox;
      if (current) set({ mailbox: setReadState(current, ids, read) });
    },
    toggleStar: record('toggleStar'),
    toggleLabel: record('toggleLabel'),
    toggleMessageStamp: record('toggleMessageStamp'),
    snooze: record('snooze'),
    setLane: record('setLane'),
    setLabelFilter: (labelFilter) => set({ labelFilter }),
    loadOlder: record('loadOlder'),
    openBox: (id) => set({ openBoxId: id }),
    moveBoxTo: record('moveBoxTo'),
    sendToBox: record('sendToBox'),
    renameBox: record('renameBox'),
    deleteBox: record('deleteBox'),
    setBoxTone: record('setBoxTone'),
    setBoxEnvelopeSize: record('setBoxEnvelopeSize'),
    setBoxAccount: record('setBoxAccount'),
    setCommandOpen: (commandOpen) => set({ commandOpen }),
    setQuery: (query) => set({ query }),
    search: async () => null,
    openSettings: record('openSettings'),
    openCompose: record('openCompose'),
    toggleFocus: () => set({ focusMode: !get().focusMode }),
    reset: record('reset'),
    refreshInbox: record('refreshInbox'),
    retrySync: record('retrySync'),
    saveRule: record('saveRule'),
    saveContact: () => {
      calls.push('saveContact');
      return null;
    },
    setSettings: record('setSettings'),
    ...over,
  }));
  return Object.assign(api, { calls });
}
