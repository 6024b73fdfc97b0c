// One box on the boxes page: its name, label, style, tone, tint, envelope size, owner and dismantling.
import { useRef, useState } from 'react';
import { Button, Switch } from '../../components/controls';
import { boxLabelStyles, boxTones } from '../../model/catalog';
import type { Box, BoxLabelStyleId, EnvelopeSize } from '../../model/types';
import { resolvePalette } from '../../theme/colors';
import { BoxMenu } from '../../views/menus/BoxMenu';
import { showToast, useOrganise, useOrganiseApi, useTexts } from '../port';

const sizes: readonly EnvelopeSize[] = ['auto', 'sm', 'wide', 'tall', 'lg'];

export function BoxCard({ box, count }: { box: Box; count: number }) {
  const { t } = useTexts();
  const api = useOrganiseApi();
  const accounts = useOrganise((s) => s.mailbox?.accounts ?? []);
  const palette = useOrganise((s) => s.mailbox?.settings.palette);
  const deskTint = useOrganise((s) => s.mailbox?.settings.boxTint ?? true);
  const tinted = box.tint ?? deskTint;
  const cardboard = resolvePalette(palette).boxes;
  const toneIndex = Math.max(
    0,
    boxTones.findIndex((tone) => tone.id === box.tone),
  );
  const tone = boxTones[toneIndex];
  const [name, setName] = useState(box.name);
  const field = useRef<HTMLInputElement>(null);
  const cancelled = useRef(false);
  const commit = () => {
    if (cancelled.current) {
      cancelled.current = false;
      return;
    }
    const trimmed = name.trim();
    if (!trimmed) setName(box.name);
    else if (trimmed !== box.name) api.getState().renameBox(box.id, trimmed);
  };
  return (
    <BoxMenu
      box={box}
      onRename={() => {
        field.current?.focus();
        field.current?.select();
      }}
    >
      <article className="org-box" data-box-card={box.id}>
        <div className="org-box__head">
          <span className="org-swatch" style={{ backgroundColor: cardboard[toneIndex] }} aria-hidden="true" />
          <input
            ref={field}
            className="org-box__name"
            aria-label={t('box.name')}
            value={name}
            onChange={(e) => {
              cancelled.current = false;
              setName(e.target.value);
            }}
            onBlur={commit}
            onKeyDown={(e) => {
              if (e.key === 'Enter') e.currentTarget.blur();
              else if (e.key === 'Escape') {
                cancelled.current = true;
                setName(box.name);
                e.currentTarget.blur();
              }
            }}
          />
          <span className="org-hint">{count === 1 ? t('boxes.savedMessagesOne') : t('boxes.savedMessages', { n: count })}</span>
        </div>
        <div className={`org-box__label org-box__label--${box.labelStyle}`} style={{ backgroundColor: tone.tag, color: tone.tagInk }}>
          {name}
        </div>
        <div className="org-grid" role="group" aria-label={t('box.label')}>
          {boxLabelStyles.map((style) => (
            <button
              key={style.id}
              type="button"
              className={`org-style-choice org-box__label--${style.id}`}
              title={t(style.labelKey)}
              aria-label={t(style.labelKey)}
              aria-pressed={box.labelStyle === style.id}
              onClick={() => api.getState().setBoxLabelStyle(box.id, style.id as BoxLabelStyleId)}
            >
              Aa
            </button>
          ))}
        </div>
        <div className="org-grid" role="group" aria-label={t('box.tone')}>
          {boxTones.map((choice, i) => (
            <button
              key={choice.id}
              type="button"
              className="org-swatch"
              title={t(choice.labelKey)}
              aria-label={t(choice.labelKey)}
              aria-pressed={box.tone === choice.id}
              style={{ backgroundColor: cardboard[i] }}
              onClick={() => api.getState().setBoxTone(box.id, choice.id)}
            />
          ))}
        </div>
        <div className="settings-inline">
          <span className="org-box__tint" title={t('box.tintHint')}>
            <span aria-hidden="true">{t('box.tint')}</span>
            {/* A box keeps a tint of its own only while it differs from the desk's. */}
            <Switch checked={tinted} label={t('box.tint')} onCheckedChange={(v) => api.getState().setBoxTint(box.id, v === deskTint ? null : v)} />
          </span>
          <select
            aria-label={t('box.envelopeSize')}
            value={box.envelopeSize ?? ''}
            onChange={(e) => api.getState().setBoxEnvelopeSize(box.id, (e.target.value || null) as EnvelopeSize | null)}
          >
            <option value="">{t('box.envelopeSizeDesk')}</option>
            {sizes.map((size) => (
              <option key={size} value={size}>
                {t(`settings.envelopeSize.${size}`)}
              </option>
            ))}
          </select>
          <select
            title={t('boxes.move')}
            aria-label={t('boxes.move')}
            value={box.accountId ?? ''}
            onChange={(e) => api.getState().setBoxAccount(box.id, e.target.value)}
          >
            <option value="">{t('box.ownerAll')}</option>
            {accounts.map((a) => (
              <option key={a.id} value={a.id}>
                {a.name}
              </option>
            ))}
          </select>
          <Button
            size="sm"
            variant="danger"
            aria-label={`${t('box.dismantle')}: ${box.name}`}
            title={t('box.dismantleHint')}
            onClick={() => {
              api.getState().deleteBox(box.id);
              showToast({ tone: 'success', title: t('box.dismantled'), description: t('box.dismantleHint') });
            }}
          >
            {t('box.dismantle')}
          </Button>
        </div>
      </article>
    </BoxMenu>
  );
}
