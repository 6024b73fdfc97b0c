// The compose benchmark's page: the real compose panel over the real store, with a 20 MB
// attachment and a 2,000-paragraph body, beside a plain controlled text area holding the same
// text (the floor), and the old whole-text comparison of drafts beside the one used now.
import { useState } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import '../../theme';
import { I18nProvider } from '../../i18n';
import { account, mailboxWith, message } from '../../model/testkit';
import type { Draft } from '../../model/types';
// The bench builds a store of its own, as the store's tests do.
// eslint-disable-next-line no-restricted-imports
import { createMailStore } from '../../store/mailStore';
// eslint-disable-next-line no-restricted-imports
import { quietStoreEnv } from '../../store/quietEnv';
import { SeedTransport } from '../../replica/seedTransport';
import { MemoryMailboxStore, MemoryQueueStore } from '../../replica/stores';
import { diffMailboxes } from '../../replica/ops';
import { ComposePanel } from '../ComposePanel';
import { draftChanged } from '../../shared/draftChange';
import { ComposeStoreContext, type ComposeStoreApi } from '../port';

const frames = () => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));
const now = () => performance.now();

function bigBody(paragraphs: number): string {
  const words = 'la carta sale mañana temprano con el sobre lacrado y la lista de lo que falta revisar'.split(' ');
  return Array.from({ length: paragraphs }, (_, i) => `${i + 1}. ${words.slice(i % 7).join(' ')} ${words.slice(0, i % 11).join(' ')}`).join('\n\n');
}

function bigDataUrl(megabytes: number): string {
  // Base64 of `megabytes` MB: 4 characters for every 3 bytes.
  const chunk = 'QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo0NTY3'.repeat(1024);
  const target = Math.ceil((megabytes * 1_048_576 * 4) / 3);
  return `data:application/octet-stream;base64,${chunk.repeat(Math.ceil(target / chunk.length)).slice(0, target)}`;
}

let root: Root | null = null;
let store: ReturnType<typeof createMailStore> | null = null;
let plainSet: ((text: string) => void) | null = null;

function PlainFloor({ initial }: { initial: string }) {
  const [text, setText] = useState(initial);
  plainSet = setText;
  return <textarea data-plain style={{ width: 600, height: 600 }} value={text} onChange={(e) => setText(e.target.value)} />;
}

async function mount(kind: 'compose' | 'plain', paragraphs: number, megabytes: number) {
  root?.unmount();
  const host = document.getElementById('root')!;
  root = createRoot(host);
  const body = bigBody(paragraphs);
  if (kind === 'plain') {
    flushSync(() => root!.render(<PlainFloor initial={body} />));
    await frames();
    return;
  }
  const mailbox = mailboxWith([message('a'), message('b')], { accounts: [account('acc-1')] });
  mailbox.settings = { ...mailbox.settings, draftCloseMode: 'ask' };
  const memory = new MemoryMailboxStore(mailbox);
  store = createMailStore({ ...quietStoreEnv(new SeedTransport(memory), new MemoryQueueStore()), reducedMotion: () => true });
  await store.getState().init();
  const attachment = { name: 'grande.bin', size: megabytes * 1_048_576, kind: 'other' as const, mime: 'application/octet-stream', data: bigDataUrl(megabytes) };
  store.getState().openCompose({ to: 'ana@ejemplo.test', subject: 'Informe', body, attachments: [attachment] });
  const api: ComposeStoreApi = store;
  flushSync(() =>
    root!.render(
      <I18nProvider language="es">
        <ComposeStoreContext.Provider value={api}>
          <ComposePanel mode="window" />
        </ComposeStoreContext.Provider>
      </I18nProvider>,
    ),
  );
  // The paragraph typed into is in sight, as it is for a writer.
  document.querySelectorAll<HTMLTextAreaElement>('.compose-paragraph')[1000]?.scrollIntoView({ block: 'center' });
  await frames();
  await frames();
}

/**
 * One typed character in the middle paragraph: `work` from the input event through React's
 * commit and a forced layout; `total` to two animation frames later (paint included).
 */
async function keystroke(kind: 'compose' | 'plain', n: number): Promise<{ work: number; total: number }> {
  const field =
    kind === 'plain'
      ? document.querySelector<HTMLTextAreaElement>('[data-plain]')!
      : document.querySelectorAll<HTMLTextAreaElement>('.compose-paragraph')[1000]!;
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
  const start = now();
  const text = field.value;
  const at = kind === 'plain' ? Math.floor(text.length / 2) : text.length;
  setter.call(field, text.slice(0, at) + String.fromCharCode(97 + (n % 26)) + text.slice(at));
  field.setSelectionRange(at + 1, at + 1);
  field.dispatchEvent(new Event('input', { bubbles: true }));
  void document.body.offsetHeight;
  const work = now() - start;
  await frames();
  return { work, total: now() - start };
}

/**
 * The autosave: the store's own call (draft compared and put), then the difference its save
 * works out (what would be written), measured on the mailboxes before and after.
 */
async function autosave(): Promise<{ call: number; diff: number; ops: string[] }> {
  const before = store!.getState().mailbox!;
  const start = now();
  store!.getState().autosaveDraft();
  const call = now() - start;
  const after = store!.getState().mailbox!;
  const diffStart = now();
  const ops = diffMailboxes(before, after);
  const diff = now() - diffStart;
  return { call, diff, ops: ops.map((op) => (op.kind === 'put' ? `put ${op.message.id}` : op.kind)) };
}

/** Comparing the draft with its base after one keystroke: whole JSON texts against the new check. */
function compare(): { json: number; check: number } {
  const s = store!.getState();
  const base = s.draftBase!;
  const draft: Draft = { ...s.draft, body: `${s.draft.body}x` };
  let start = now();
  void (JSON.stringify(base) === JSON.stringify(draft));
  const json = now() - start;
  start = now();
  void draftChanged(base, draft);
  return { json, check: now() - start };
}

(window as unknown as { __bench: unknown }).__bench = {
  mount,
  keystroke,
  autosave,
  compare,
  ready: () => !!document.getElementById('root'),
  plain: () => plainSet !== null,
};
