// @vitest-environment jsdom
import { isTextField } from './textField';

describe('isTextField', () => {
  it.each([
    ['<input>', true],
    ['<input type="search">', true],
    ['<textarea></textarea>', true],
    ['<select><option>a</option></select>', true],
    ['<div role="textbox"></div>', true],
    ['<div contenteditable="true"></div>', true],
    ['<div contenteditable=""></div>', true],
    ['<div contenteditable="false"></div>', false],
    ['<button>b</button>', false],
    ['<div tabindex="0"></div>', false],
  ])('%s → %s', (html, expected) => {
    const host = document.createElement('div');
    host.innerHTML = html;
    expect(isTextField(host.firstElementChild)).toBe(expected);
  });

  it('answers no for nothing, the window and the document', () => {
    expect(isTextField(null)).toBe(false);
    expect(isTextField(window)).toBe(false);
    expect(isTextField(document)).toBe(false);
  });
});
