// The elements a letter may keep. Every other element loses its tags (its text
// stays) or, for the ones that run, embed or submit, goes whole.
export const allowedTags: readonly string[] = [
  'a', 'abbr', 'address', 'article', 'aside', 'b', 'big', 'blockquote', 'body', 'br', 'caption', 'center', 'cite',
  'code', 'col', 'colgroup', 'dd', 'del', 'details', 'dfn', 'div', 'dl', 'dt', 'em', 'figcaption', 'figure', 'font',
  'footer', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'header', 'hr', 'html', 'i', 'img', 'ins', 'kbd', 'label', 'li',
  'main', 'mark', 'nav', 'ol', 'p', 'pre', 'q', 's', 'samp', 'section', 'small', 'span', 'strike', 'strong', 'style',
  'sub', 'summary', 'sup', 'table', 'tbody', 'td', 'tfoot', 'th', 'thead', 'time', 'tr', 'tt', 'u', 'ul', 'var', 'wbr',
];

// Elements removed with everything inside them.
export const droppedWhole: readonly string[] = [
  'script', 'iframe', 'object', 'embed', 'form', 'applet', 'frameset', 'frame', 'noscript', 'noembed', 'noframes',
  'plaintext', 'template', 'xmp', 'head', 'svg', 'math', 'annotation-xml', 'foreignobject', 'desc', 'mi', 'mn', 'mo',
  'ms', 'mtext', 'selectedcontent',
];
