// A CSS tokenizer after the CSS syntax rules, enough to judge mail styles: escapes
// are decoded in names, strings and url tokens, so "u\72l(" is read as the browser
// reads it. One pass, each character looked at a bounded number of times.

export type CssTokenType =
  | 'ws'
  | 'comment'
  | 'string'
  | 'bad-string'
  | 'url'
  | 'bad-url'
  | 'function'
  | 'ident'
  | 'at-keyword'
  | 'hash'
  | 'number'
  | 'delim'
  | 'colon'
  | 'semicolon'
  | 'comma'
  | '{'
  | '}'
  | '('
  | ')'
  | '['
  | ']'
  | 'cdo'
  | 'cdc';

export interface CssToken {
  type: CssTokenType;
  start: number;
  end: number;
  /** Decoded name or value: names of functions, idents, at-keywords and hashes; strings; url targets. */
  value: string;
  /** A hash token that is a valid identifier (an id selector). */
  id?: boolean;
}

const isHex = (c: number) => (c >= 48 && c <= 57) || (c >= 65 && c <= 70) || (c >= 97 && c <= 102);
const isDigit = (c: number) => c >= 48 && c <= 57;
const isNewline = (c: number) => c === 10 || c === 13 || c === 12;
const isSpace = (c: number) => c === 32 || c === 9 || isNewline(c);
const isNameStart = (c: number) => (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || c === 95 || c >= 0x80;
const isName = (c: number) => isNameStart(c) || isDigit(c) || c === 45;
const isNonPrintable = (c: number) => (c >= 0 && c <= 8) || c === 11 || (c >= 14 && c <= 31) || c === 127;

const single = new Map<number, CssTokenType>([
  [58, 'colon'],
  [59, 'semicolon'],
  [44, 'comma'],
  [123, '{'],
  [125, '}'],
  [40, '('],
  [41, ')'],
  [91, '['],
  [93, ']'],
]);

export function tokenizeCss(css: string): CssToken[] {
  const tokens: CssToken[] = [];
  const n = css.length;
  let i = 0;
  const at = (k: number) => (k < n ? css.charCodeAt(k) : -1);
  const push = (type: CssTokenType, start: number, value = '') => tokens.push({ type, start, end: i, value });
  const validEscape = (k: number) => at(k) === 92 && k + 1 < n && !isNewline(at(k + 1));
  const startsIdent = (k: number) => {
    const c = at(k);
    if (c === 45) return isNameStart(at(k + 1)) || at(k + 1) === 45 || validEscape(k + 1);
    if (isNameStart(c)) return true;
    return validEscape(k);
  };
  const startsNumber = (k: number) => {
    const c = at(k);
    if (c === 43 || c === 45) return isDigit(at(k + 1)) || (at(k + 1) === 46 && isDigit(at(k + 2)));
    if (c === 46) return isDigit(at(k + 1));
    return isDigit(c);
  };
  // Reads the escape starting after the backslash at i; answers the decoded text.
  const escape = (): string => {
    if (i >= n) return '\ufffd';
    let c = at(i);
    if (isHex(c)) {
      let hex = '';
      while (hex.length < 6 && i < n && isHex(at(i))) hex += css[i++];
      if (isSpace(at(i))) {
        if (at(i) === 13 && at(i + 1) === 10) i++;
        i++;
      }
      const code = parseInt(hex, 16);
      return code === 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ? '\ufffd' : String.fromCodePoint(code);
    }
    c = css.codePointAt(i) ?? 0;
    i += c > 0xffff ? 2 : 1;
    return String.fromCodePoint(c);
  };
  const name = (): string => {
    let out = '';
    while (i < n) {
      const c = at(i);
      if (isName(c)) {
        let j = i + 1;
        while (j < n && isName(at(j))) j++;
        out += css.slice(i, j);
        i = j;
      } else if (validEscape(i)) {
        i++;
        out += escape();
      } else break;
    }
    return out;
  };

  while (i < n) {
    const start = i;
    const c = at(i);
    if (c === 47 && at(i + 1) === 42) {
      const close = css.indexOf('*/', i + 2);
      i = close < 0 ? n : close + 2;
      push('comment', start);
    } else if (isSpace(c)) {
      while (i < n && isSpace(at(i))) i++;
      push('ws', start);
    } else if (c === 34 || c === 39) {
      i++;
      let out = '';
      let bad = false;
      while (i < n) {
        const d = at(i);
        if (d === c) {
          i++;
          break;
        }
        if (isNewline(d)) {
          bad = true;
          break;
        }
        if (d === 92) {
          if (i + 1 >= n) {
            i++;
            continue;
          }
          if (isNewline(at(i + 1))) {
            i += at(i + 1) === 13 && at(i + 2) === 10 ? 3 : 2;
            continue;
          }
          i++;
          out += escape();
          continue;
        }
        let j = i + 1;
        while (j < n && at(j) !== c && at(j) !== 92 && !isNewline(at(j))) j++;
        out += css.slice(i, j);
        i = j;
      }
      push(bad ? 'bad-string' : 'string', start, out);
    } else if (c === 35 && (isName(at(i + 1)) || validEscape(i + 1))) {
      i++;
      const id = startsIdent(i);
      const value = name();
      tokens.push({ type: 'hash', start, end: i, value, id });
    } else if (c === 45 && css.startsWith('-->', i)) {
      i += 3;
      push('cdc', start);
    } else if (startsNumber(i)) {
      i++;
      while (i < n && (isDigit(at(i)) || at(i) === 46)) i++;
      if ((at(i) === 101 || at(i) === 69) && (isDigit(at(i + 1)) || ((at(i + 1) === 43 || at(i + 1) === 45) && isDigit(at(i + 2))))) {
        i += 2;
        while (i < n && isDigit(at(i))) i++;
      }
      if (at(i) === 37) i++;
      else if (startsIdent(i)) name();
      push('number', start);
    } else if (startsIdent(i)) {
      const value = name();
      if (at(i) === 40) {
        i++;
        if (value.toLowerCase() === 'url') {
          let k = i;
          while (k < n && isSpace(at(k))) k++;
          if (at(k) !== 34 && at(k) !== 39) {
            i = k;
            urlToken(start);
            continue;
          }
        }
        push('function', start, value);
      } else push('ident', start, value);
    } else if (c === 64 && startsIdent(i + 1)) {
      i++;
      push('at-keyword', start, name());
    } else if (c === 60 && css.startsWith('<!--', i)) {
      i += 4;
      push('cdo', start);
    } else {
      i++;
      push(single.get(c) ?? 'delim', start, css[start]);
    }
  }
  return tokens;

  function urlToken(start: number) {
    let out = '';
    while (i < n) {
      const c = at(i);
      if (c === 41) {
        i++;
        push('url', start, out);
        return;
      }
      if (isSpace(c)) {
        while (i < n && isSpace(at(i))) i++;
        if (i >= n || at(i) === 41) {
          if (i < n) i++;
          push('url', start, out);
          return;
        }
        break;
      }
      if (c === 34 || c === 39 || c === 40 || isNonPrintable(c)) break;
      if (c === 92) {
        if (!validEscape(i)) break;
        i++;
        out += escape();
        continue;
      }
      out += css[i++];
    }
    if (i >= n) {
      push('url', start, out);
      return;
    }
    // A bad url: the rest up to ")" belongs to it.
    while (i < n) {
      const c = at(i);
      if (c === 41) {
        i++;
        break;
      }
      if (validEscape(i)) {
        i++;
        escape();
        continue;
      }
      i++;
    }
    push('bad-url', start, out);
  }
}
