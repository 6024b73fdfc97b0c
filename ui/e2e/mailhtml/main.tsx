// A page that holds one letter the way the app does (the real cleaner, the real
// host, links to the real bridge over a scripted shell) for the browser checks.
import { createRoot } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { openExternalUrl } from '../../bridge/bridge';
import { installScriptedShell } from '../../bridge/testing/scriptedShell';
import { allowedTags } from '../../letter/sanitise/allowedTags';
import { auditLetter } from '../../letter/sanitise/hostile/audit.mjs';
import { MailHtml } from '../../letter/sanitise/MailHtml';
import { sanitizeHtml } from '../../letter/sanitise/sanitizeHtml';

const shellCalls = installScriptedShell(() => ({ ok: true, value: null }));
const mailto: string[] = [];
const root = createRoot(document.getElementById('letter')!);
const frames = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

// `raw` puts the letter in uncleaned, to show that the checks catch what the cleaner stops.
function mount(html: string, allowRemote: boolean, raw = false) {
  delete (window as { __pwned?: unknown }).__pwned;
  const cleaned = raw ? html : sanitizeHtml(html, { allowRemote });
  flushSync(() => root.render(<MailHtml html={cleaned} openWeb={(url) => void openExternalUrl(url)} openMail={(a) => mailto.push(a)} />));
  return frames().then(() => cleaned.length);
}

Object.assign(window, {
  __letter: {
    mount,
    audit: (allowRemote: boolean) => auditLetter(document.querySelector('[data-mail-html]')!, { allowedTags, allowRemote }),
    // the app's own control is still the one under the pointer
    chromeOnTop: () => {
      const chrome = document.getElementById('chrome')!.getBoundingClientRect();
      const drop = document.getElementById('drop')!.getBoundingClientRect();
      return document.elementFromPoint(chrome.x + 5, chrome.y + 5)?.id === 'chrome' && document.elementFromPoint(drop.x + 5, drop.y + 5)?.id === 'drop';
    },
    opened: () => shellCalls.filter((c) => c.cmd === 'opener:open_url').map((c) => c.args.url),
    mailto: () => [...mailto],
  },
});
document.body.dataset.ready = 'yes';
