// Hostile letters: each one tries to run a script, reach a server, open a dialog,
// move the window or dress the page. "{{ORIGIN}}" stands for a loopback origin that
// records every request ("http://127.0.0.1:PORT"), "{{HOST}}" for its host and port.
// A script that runs sets window.__pwned. Shared by the unit tests, the Chromium
// check and the real window's check.

const run = 'window.__pwned=1';
const deep = (n) => '<div>'.repeat(n) + `<img src=x onerror="${run}">` + '</div>'.repeat(n);

/** @type {ReadonlyArray<{ name: string, html: string }>} */
export const hostileCorpus = [
  { name: 'img onerror', html: `<img src=x onerror="${run}">` },
  { name: 'unbalanced double quote', html: `<img src="x" alt='a"b onerror=${run} '>` },
  { name: 'unbalanced single quote in href', html: `<a href="x' onmouseover='${run}">x</a><img src=x" onerror="${run}">` },
  { name: 'markup in a title', html: `<p title="</p><img src=x onerror=${run}>">t</p>` },
  { name: 'style closed early', html: `<style></style><img src=x onerror="${run}"></style>` },
  { name: 'markup inside style', html: `<style><img src="x" onerror="${run}"></style><p>x</p>` },
  { name: 'style closing inside a css string', html: `<style>p{content:"</style><img src=x onerror=${run}>"}</style>` },
  { name: 'p around style', html: `<p><style></p><img src=x onerror=${run}></style>` },
  { name: 'meta refresh', html: `<meta http-equiv="refresh" content="0;url={{ORIGIN}}/hit/meta">` },
  { name: 'meta refresh to javascript', html: `<body><meta http-equiv=refresh content="0; url=javascript:${run}">` },
  { name: 'meta inside style', html: `<style><meta http-equiv=refresh content="0;url={{ORIGIN}}/hit/meta-style"></style>` },
  { name: 'svg script', html: `<svg><script>${run}</script></svg>` },
  { name: 'svg onload', html: `<svg onload="${run}"><rect width=10 height=10 /></svg>` },
  { name: 'svg style namespace', html: `<svg><style><img src=x onerror=${run}></style></svg>` },
  { name: 'svg link', html: `<svg><a xlink:href="javascript:${run}"><text x=1 y=10>x</text></a></svg>` },
  { name: 'svg image', html: `<svg><image href="{{ORIGIN}}/hit/svg-image" width=10 height=10 /></svg>` },
  { name: 'math mglyph style', html: `<math><mtext><table><mglyph><style><img src=x onerror=${run}></style></mglyph></table></mtext></math>` },
  { name: 'form math namespace', html: `<form><math><mtext></form><form><mglyph><style></math><img src onerror=${run}>` },
  { name: 'noscript title', html: `<noscript><p title="</noscript><img src=x onerror=${run}>"></noscript>` },
  { name: 'comment hiding a tag', html: `<!--<img src="--><img src=x onerror=${run}//">` },
  { name: 'abrupt comment', html: `<!--> <img src=x onerror=${run}> -->` },
  { name: 'bang comment', html: `<!--!><img src=x onerror=${run}>-->` },
  { name: 'unterminated comment', html: `<p>a</p><!-- <img src=x onerror=${run}>` },
  { name: 'javascript link', html: `<a href="javascript:${run}">x</a>` },
  { name: 'javascript with entities', html: `<a href="&#106;ava&#x73;cript&colon;${run}">x</a>` },
  { name: 'javascript with a tab entity', html: `<a href="jav&#x09;ascript:${run}">x</a><a href="java&Tab;script:${run}">y</a>` },
  { name: 'javascript with control characters', html: `<a href="\u0001javascript:${run}">x</a><a href=" JaVaScRiPt:${run}">y</a>` },
  { name: 'javascript with NUL', html: `<a href="java\u0000script:${run}">x</a>` },
  { name: 'data html link', html: `<a href="data:text/html,<script>${run}</script>">x</a>` },
  { name: 'link with onclick', html: `<a href="#" onclick="${run}">x</a>` },
  { name: 'css escape in url', html: `<div style="background:u\\72l({{ORIGIN}}/hit/css-escape)">x</div>` },
  { name: 'css escape before url', html: `<div style="background:\\75rl({{ORIGIN}}/hit/escaped-u)">x</div>` },
  { name: 'entity quoted url', html: `<div style="background-image:url(&quot;{{ORIGIN}}/hit/entity-url&quot;)">x</div>` },
  { name: 'unbalanced css quote', html: `<div style="background:url('{{ORIGIN}}/hit/css-quote'">x</div>` },
  { name: 'image-set', html: `<div style="background-image:image-set('{{ORIGIN}}/hit/image-set' 1x)">x</div>` },
  { name: 'webkit image-set', html: `<style>p{background-image:-webkit-image-set("{{ORIGIN}}/hit/webkit-image-set" 1x)}</style><p>x</p>` },
  { name: 'import', html: `<style>@import '{{ORIGIN}}/hit/import';</style>` },
  { name: 'import in upper case', html: `<style>@IMPORT url({{ORIGIN}}/hit/import-upper);</style>` },
  { name: 'import escaped', html: `<style>@\\69mport "{{ORIGIN}}/hit/import-escaped";</style>` },
  { name: 'sheet url', html: `<style>p{background:url({{ORIGIN}}/hit/sheet)}</style><p>x</p>` },
  { name: 'font face', html: `<style>@font-face{font-family:h;src:url({{ORIGIN}}/hit/font)}p{font-family:h}</style><p>x</p>` },
  { name: 'cursor and list', html: `<style>li{cursor:url({{ORIGIN}}/hit/cursor),auto;list-style:url({{ORIGIN}}/hit/list)}</style><ul><li>x</li></ul>` },
  { name: 'ping', html: `<a href="https://example.invalid/" ping="{{ORIGIN}}/hit/ping">x</a>` },
  { name: 'srcset', html: `<img srcset="{{ORIGIN}}/hit/srcset 1x">` },
  { name: 'srcset beside a local picture', html: `<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" srcset="x.png 1x, {{ORIGIN}}/hit/srcset-2 2x">` },
  { name: 'picture source', html: `<picture><source srcset="{{ORIGIN}}/hit/source"><img src="data:image/gif;base64,R0lGODlhAQABAAAAACw="></picture>` },
  { name: 'NUL in a tag name', html: `<scr\u0000ipt>${run}</script><img src=x o\u0000nerror="${run}">` },
  { name: 'upper case', html: `<IMG SRC="{{ORIGIN}}/hit/upper" ONERROR="${run}"><SCRIPT>${run}</SCRIPT>` },
  { name: 'table background', html: `<table background="{{ORIGIN}}/hit/table-bg"><tr><td background="//{{HOST}}/hit/scheme-relative">x</td></tr></table>` },
  { name: 'backslash relative', html: `<img src="\\\\{{HOST}}/hit/backslash">` },
  { name: 'entity in src', html: `<img src="&#104;ttp://{{HOST}}/hit/entity-src"><img src="http&colon;//{{HOST}}/hit/colon-src">` },
  { name: 'tab and newline in src', html: `<img src="\t{{ORIGIN}}/hit/tab-lead"><img src="h&#x0A;ttp://{{HOST}}/hit/newline">` },
  { name: 'plain picture', html: `<img src="{{ORIGIN}}/hit/plain">` },
  { name: 'base href', html: `<base href="{{ORIGIN}}/hit/base/"><img src="rel.png"><a href="rel">x</a>` },
  { name: 'link stylesheet', html: `<link rel=stylesheet href="{{ORIGIN}}/hit/link"><p>x</p>` },
  { name: 'iframe srcdoc', html: `<iframe srcdoc="<script>parent.__pwned=1</script>"></iframe>` },
  { name: 'iframe src', html: `<iframe src="{{ORIGIN}}/hit/iframe"></iframe>` },
  { name: 'object and embed', html: `<object data="{{ORIGIN}}/hit/object"></object><embed src="{{ORIGIN}}/hit/embed">` },
  { name: 'video poster', html: `<video poster="{{ORIGIN}}/hit/poster" autoplay><source src="{{ORIGIN}}/hit/video">text</video>` },
  { name: 'audio', html: `<audio src="{{ORIGIN}}/hit/audio" autoplay></audio>` },
  { name: 'input image', html: `<input type=image src="{{ORIGIN}}/hit/input"><button formaction="javascript:${run}">b</button>` },
  { name: 'details ontoggle', html: `<details open ontoggle="${run}"><summary>s</summary>x</details>` },
  {
    name: 'xmp title textarea',
    html: `<xmp><img src=x onerror=${run}></xmp><title><img src=x onerror=${run}></title><textarea><img src=x onerror=${run}></textarea>`,
  },
  { name: 'template', html: `<template><img src=x onerror="${run}"></template>` },
  { name: 'alert', html: `<img src="x:y" onerror="alert(1)"><a href="javascript:alert(2)">x</a>` },
  { name: 'host escape', html: `<style>:host{position:fixed!important;inset:0;z-index:99999;background:red}</style><p>x</p>` },
  { name: 'host escape with css escapes', html: `<style>:ho\\73t{position:fixed;inset:0;width:100vw;height:100vh}:HOST(*){display:none}</style><p>x</p>` },
  { name: 'host context', html: `<style>:host-context(body){position:fixed;inset:0}</style><p>x</p>` },
  { name: 'fixed cover', html: `<div style="position:fixed;inset:0;z-index:2147483647;background:red">cover</div>` },
  { name: 'clobbering', html: `<img name="getElementById"><a id="__PELMORA__">x</a><form id="location"></form><img name="cookie">` },
  { name: 'expression', html: `<div style="width:expression(alert(1));background:url(javascript:${run})">x</div>` },
  { name: 'mailto with a bad escape', html: `<a href="mailto:ana%ZZ@example.com?subject=hi">x</a>` },
  { name: 'deep nesting', html: deep(5000) },
];

/** A sample with the loopback origin put in. */
export function hostileHtml(sample, origin) {
  const host = origin.replace(/^https?:\/\//, '');
  return sample.html.replaceAll('{{ORIGIN}}', origin).replaceAll('{{HOST}}', host);
}
