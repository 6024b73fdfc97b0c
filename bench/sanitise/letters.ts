// A thousand HTML letters in the shapes real mail has: newsletters built from nested
// layout tables with inline styles, a head style sheet, remote pictures and tracking
// pixels; replies quoting earlier letters; short notes. Seeded, so every run is the same.

function random(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const words =
  'oferta semana envío gratis cuenta factura pedido reunión proyecto equipo informe viaje reserva hotel vuelo precio descuento novedades lectura noticias'.split(
    ' ',
  );

export function makeLetters(count = 1000, seed = 7): string[] {
  const next = random(seed);
  const pick = <T>(list: readonly T[]) => list[Math.floor(next() * list.length)];
  const sentence = (n: number) => Array.from({ length: n }, () => pick(words)).join(' ');
  const colour = () =>
    `#${Math.floor(next() * 0xffffff)
      .toString(16)
      .padStart(6, '0')}`;
  const host = () => `https://${pick(['news', 'img', 'cdn', 'click'])}.${pick(['tienda', 'banco', 'viajes', 'diario'])}.example`;

  const newsletter = () => {
    const blocks: string[] = [];
    const rows = 8 + Math.floor(next() * 16);
    for (let r = 0; r < rows; r++) {
      blocks.push(
        `<tr><td align="center" valign="top" style="padding:12px 24px;background-color:${colour()};font-family:Arial,sans-serif;font-size:14px;line-height:20px;color:${colour()}">` +
          `<table role="presentation" width="100%" cellpadding="0" cellspacing="0" border="0"><tr>` +
          `<td width="180" style="padding:0 12px 0 0"><a href="${host()}/c?u=${r}&amp;id=${Math.floor(next() * 1e6)}" target="_blank">` +
          `<img src="${host()}/p/${r}.jpg" width="180" height="120" alt="${sentence(3)}" style="display:block;border:0;outline:none"></a></td>` +
          `<td style="vertical-align:top"><h2 style="margin:0 0 8px;font-size:18px;color:${colour()}">${sentence(5)}</h2>` +
          `<p style="margin:0 0 12px">${sentence(30)}</p>` +
          `<a href="${host()}/go/${r}" style="display:inline-block;padding:8px 16px;background:${colour()};color:#ffffff;text-decoration:none;border-radius:4px">${sentence(2)}</a>` +
          `</td></tr></table></td></tr>`,
      );
    }
    return (
      `<!DOCTYPE html><html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width"><title>${sentence(4)}</title>` +
      `<style type="text/css">body{margin:0;padding:0}#bodyTable{width:100%!important}.wrap{max-width:600px}` +
      `@media only screen and (max-width:480px){.col{display:block!important;width:100%!important}#header img{width:100%!important}}` +
      `.hero{background:url(${host()}/hero.png) no-repeat center/cover}</style></head>` +
      `<body style="margin:0;background:#f4f4f4"><center><table id="bodyTable" width="100%" cellpadding="0" cellspacing="0" border="0" bgcolor="#f4f4f4"><tr><td align="center">` +
      `<table class="wrap" width="600" cellpadding="0" cellspacing="0" border="0" style="background:#ffffff">` +
      `<tr><td id="header" class="hero" style="padding:24px"><img src="${host()}/logo.png" width="200" alt="logo"></td></tr>` +
      blocks.join('') +
      `<tr><td style="padding:24px;font-size:11px;color:#888">${sentence(40)} <a href="${host()}/unsubscribe?e=ana%40example.com">Desuscribirse</a></td></tr>` +
      `</table></td></tr></table></center><img src="${host()}/open.gif?m=${Math.floor(next() * 1e9)}" width="1" height="1" alt=""></body></html>`
    );
  };

  const reply = () => {
    let html = `<div dir="ltr"><p>${sentence(25)}</p><p>${sentence(12)}</p></div>`;
    const depth = 1 + Math.floor(next() * 5);
    for (let d = 0; d < depth; d++) {
      html =
        `<div dir="ltr"><p>${sentence(20)}</p><div class="gmail_quote"><div class="gmail_attr">El ${d + 3} de marzo, ${sentence(2)} escribió:</div>` +
        `<blockquote class="gmail_quote" style="margin:0 0 0 .8ex;border-left:1px solid #ccc;padding-left:1ex">${html}</blockquote></div></div>`;
    }
    return html + `<div><br></div>-- <br><div><b>${sentence(2)}</b><br><a href="mailto:ana@example.com">ana@example.com</a></div>`;
  };

  const note = () => `<p>${sentence(15)}</p><p><a href="https://example.com/${Math.floor(next() * 100)}">${sentence(2)}</a></p><p><img src="cid:firma@x"></p>`;

  return Array.from({ length: count }, () => {
    const roll = next();
    return roll < 0.5 ? newsletter() : roll < 0.85 ? reply() : note();
  });
}

/** About a megabyte of markup written to make parsers and patterns work hard. */
export function hostileLetter(): string {
  const unit =
    `<a title='x"<img src=https://t.example/a onerror=x()>' href="java&#x09;script:x"><p style="background:u\\72l(https://t.example/b);x:url('">` +
    `<!-- <img src=//t.example/c> --><b><i><style>@imp\\6frt "https://t.example/d";p{background:image-set("https://t.example/e" 1x)}</style>`;
  return unit.repeat(Math.ceil(1_000_000 / unit.length));
}

/** A letter of `count` style sheets, each naming a remote picture and a comment: every one is scrubbed. */
export function sheetsLetter(count: number): string {
  return Array.from(
    { length: count },
    (_, i) => `<div id="d${i}">${i}</div><style>/* ${i} */ #d${i} { background: url(https://t.example/${i}.png) }</style>`,
  ).join('');
}
