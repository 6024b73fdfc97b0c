// The cleaner and the tracking count beside plain DOMPurify, in one page.
import createDOMPurify from 'dompurify';
import { countTracking } from '../../ui/letter/sanitise/remoteRefs';
import { sanitizeHtml } from '../../ui/letter/sanitise/sanitizeHtml';
import { hostileLetter, makeLetters, sheetsLetter } from './letters';

const letters = makeLetters(1000);
const hostile = [hostileLetter()];
const plain = createDOMPurify(window);

// The cleaner alone, remote content blocked and allowed, on hostile letters.
const shapes: Record<string, string> = {
  hostile: hostile[0],
  quote: `<a "${hostile[0].slice(0, 800_000)}`,
  sheets: sheetsLetter(2000),
  sheets4: sheetsLetter(8000),
};
function clean(shape: string, allowRemote: boolean | 'plain') {
  const start = performance.now();
  const size = allowRemote === 'plain' ? plain.sanitize(shapes[shape]).length : sanitizeHtml(shapes[shape], { allowRemote }).length;
  return { ms: performance.now() - start, size };
}

const runs = {
  ours: (list: string[]) => {
    let size = 0;
    for (const html of list) size += sanitizeHtml(html, { allowRemote: false }).length + countTracking(html);
    return size;
  },
  dompurify: (list: string[]) => {
    let size = 0;
    for (const html of list) size += plain.sanitize(html).length;
    return size;
  },
};

function time(kind: keyof typeof runs, corpus: 'letters' | 'hostile') {
  const list = corpus === 'letters' ? letters : hostile;
  const start = performance.now();
  const size = runs[kind](list);
  return { ms: performance.now() - start, size };
}

Object.assign(window, {
  __bench: {
    time,
    clean,
    bytes: (corpus: 'letters' | 'hostile') => (corpus === 'letters' ? letters : hostile).reduce((n, html) => n + html.length, 0),
    trackers: () => letters.reduce((n, html) => n + countTracking(html), 0),
  },
});
