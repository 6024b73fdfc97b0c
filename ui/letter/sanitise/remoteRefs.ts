// What an HTML text would fetch from other servers if shown as it is: counted as a
// message enters the mailbox, so the letter can say how much it held back. One
// pass over the tags and the style sheets, whatever the input.
import { cssUrls } from './css';
import { scanHtml, type StartTag } from './htmlScan';
import { srcsetUrls } from './srcset';
import { isRemoteUrl, urlAsParsed } from './urls';

function tagRefs(tag: StartTag): string[] {
  const refs: string[] = [];
  const { attributes } = tag;
  const add = (key: string) => {
    const value = attributes.get(key);
    if (value !== undefined) refs.push(value);
  };
  const addSrcset = () => {
    const value = attributes.get('srcset');
    if (value !== undefined) refs.push(...srcsetUrls(value));
  };
  add('background');
  switch (tag.name) {
    case 'img':
      add('src');
      addSrcset();
      break;
    case 'source':
      addSrcset();
      add('src');
      break;
    case 'iframe':
    case 'frame':
    case 'script':
    case 'embed':
    case 'input':
      add('src');
      break;
    case 'link':
      add('href');
      break;
    case 'object':
      add('data');
      break;
    case 'video':
    case 'audio':
      add('src');
      add('poster');
      break;
  }
  const style = attributes.get('style');
  if (style !== undefined) refs.push(...cssUrls(style));
  return refs;
}

/** The remote addresses the HTML would request, tags in document order and then style sheets, duplicates kept. */
export function remoteRefs(html: string | undefined | null): string[] {
  if (!html) return [];
  const refs: string[] = [];
  const sheets: string[] = [];
  for (const token of scanHtml(html)) {
    if (token.kind === 'start') refs.push(...tagRefs(token));
    else if (token.kind === 'raw' && token.name === 'style') sheets.push(token.text);
  }
  for (const sheet of sheets) refs.push(...cssUrls(sheet));
  return refs.filter(isRemoteUrl).map(urlAsParsed);
}

export function countTracking(html: string | undefined | null): number {
  return remoteRefs(html).length;
}
