// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Message } from '../../model/types';
import { useLetterHtml } from './useLetterHtml';

const png = 'data:image/png;base64,AAAA';
const letter = (id: string, html: string, inline: Message['inline'] = []) => ({ id, html, inline }) as unknown as Message;

function deferred() {
  let resolve!: (map: Map<string, string>) => void;
  const promise = new Promise<Map<string, string>>((done) => (resolve = done));
  return { promise, resolve };
}

describe('useLetterHtml', () => {
  it('cleans with the remote decision and puts cid pictures in place once they arrive', async () => {
    const answer = deferred();
    const m = letter('m1', '<img src="cid:logo"><img src="https://t/x.png" onerror="x()">');
    const { result, rerender } = renderHook(({ remote }) => useLetterHtml(m, undefined, remote, () => answer.promise), {
      initialProps: { remote: false },
    });
    expect(result.current).toBe('<img data-cid="logo"><img data-blocked-src="https://t/x.png">');
    await act(async () => answer.resolve(new Map([['logo', png]])));
    expect(result.current).toBe(`<img src="${png}"><img data-blocked-src="https://t/x.png">`);
    rerender({ remote: true });
    expect(result.current).toBe(`<img src="${png}"><img src="https://t/x.png">`);
  });

  it('drops the pictures of a letter no longer shown', async () => {
    const first = deferred();
    const second = deferred();
    const answers = [first, second];
    const lookup = () => answers.shift()!.promise;
    const { result, rerender } = renderHook(({ m }) => useLetterHtml(m, undefined, false, lookup), {
      initialProps: { m: letter('m1', '<img src="cid:a">') },
    });
    rerender({ m: letter('m2', '<img src="cid:a">', [{ id: 'a', name: 'a', mime: 'image/png', size: 1, data: png }]) });
    await act(async () => first.resolve(new Map([['a', 'data:image/gif;base64,R0lG']])));
    expect(result.current).toBe(`<img src="${png}">`);
  });
});
