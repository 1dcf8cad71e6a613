// Attachments inside a bubble: images (full-screen viewer), video, audio and other files, each with
// save/share and copy-link options.
import { File, Pause, Play, Share2 } from 'lucide-react-native';
import React, { useEffect, useRef, useState } from 'react';
import { Image, Platform, Pressable, StyleSheet, View } from 'react-native';

import { infoAlert, optionsAlert } from '../../../ui/alerts';
import { useHint } from '../../../ui/HiddenHint';
import { useHaptic } from '../../../ui/hooks';
import { Text } from '../../../ui/Text';
import { useColors } from '../../../ui/ThemeProvider';
import { brand, radius } from '../../../ui/tokens';
import { attachmentFileName, attachmentKind, KIND_LABEL, type AttachmentKind } from '../../attachments';
import { copyMediaLink, isDisplayableMedia, shareMediaUrl } from '../../openLinks';
import { ImageViewer } from './ImageViewer';

function useAttachmentOptions(url: string, kind: AttachmentKind) {
  const haptic = useHaptic();
  const showOptions = () => {
    haptic.ui();
    optionsAlert({
      title: `${KIND_LABEL[kind]} options`,
      options: [
        { text: 'Save / Share…', onPress: () => void shareMediaUrl(url) },
        { text: 'Copy link', onPress: () => void copyMediaLink(url) },
        { text: 'Cancel', style: 'cancel' },
      ],
    });
  };
  const a11y = {
    accessibilityActions: [
      { name: 'options', label: 'Attachment options' },
      { name: 'share', label: 'Save or share' },
      { name: 'copy', label: 'Copy link' },
    ],
    onAccessibilityAction: (e: { nativeEvent: { actionName: string } }) => {
      const n = e.nativeEvent.actionName;
      if (n === 'options') showOptions();
      else if (n === 'share') void shareMediaUrl(url);
      else if (n === 'copy') void copyMediaLink(url);
    },
    // the web form of the long press
    ...(Platform.OS === 'web'
      ? {
          onContextMenu: (e: { preventDefault: () => void }) => {
            e.preventDefault();
            showOptions();
          },
        }
      : {}),
  };
  return { showOptions, a11y };
}

function ImageAttachment({ url }: { url: string }) {
  const [open, setOpen] = useState(false);
  const { showOptions, a11y } = useAttachmentOptions(url, 'image');
  const hint = useHint('Opens the image full screen');
  return (
    <>
      <Pressable
        accessibilityRole="imagebutton"
        accessibilityLabel="Image attachment"
        {...hint.props}
        onPress={() => setOpen(true)}
        onLongPress={showOptions}
        delayLongPress={350}
        {...a11y}
      >
        <Image testID="image-attachment" source={{ uri: url }} resizeMode="cover" style={styles.image} />
        {hint.element}
      </Pressable>
      <ImageViewer url={open ? url : null} onClose={() => setOpen(false)} />
    </>
  );
}

// A play() cut short by a pause the user asked for is not a failure.
const interrupted = (error: unknown) => error instanceof Error && error.name === 'AbortError';
// on the web a press is the click (or key) event itself
type VideoPress = { target?: unknown; nativeEvent?: object; preventDefault?: () => void };
// the height of a web video's own control strip
const CONTROL_STRIP = 48;

function MediaAttachment({ url, kind }: { url: string; kind: 'video' | 'audio' }) {
  const c = useColors();
  const ref = useRef<HTMLMediaElement | null>(null);
  // a play() still loading: a further press lets it finish rather than stopping it
  const loading = useRef(false);
  const [playing, setPlaying] = useState(false);
  const [time, setTime] = useState<{ pos: number; dur: number } | null>(null);
  const { showOptions, a11y } = useAttachmentOptions(url, kind);
  useEffect(
    () => () => {
      // unload the clip with the bubble
      const el = ref.current;
      if (!el) return;
      el.pause();
      el.removeAttribute('src');
      el.load();
    },
    [],
  );
  const failed = () => infoAlert('Playback failed', kind === 'video' ? 'Could not play this video.' : 'Could not play this audio clip.');
  const toggle = async () => {
    const el = ref.current;
    try {
      if (!el || el.error) throw new Error('no playable clip');
      if (el.paused || loading.current) {
        loading.current = true;
        await el.play();
      } else el.pause();
    } catch (error) {
      if (!interrupted(error)) failed();
    } finally {
      loading.current = false;
    }
  };
  // A click on the picture plays or pauses here, and the engine's own click-to-play (Chromium
  // has one, the shell's web view not) is held back so the two never both toggle. The strip of
  // the video's own controls along its bottom (mute, seek, full screen) is the engine's.
  const onVideoPress = (e?: VideoPress) => {
    const el = ref.current;
    if (el && e?.target === el) {
      const y = (e.nativeEvent as { offsetY?: number } | undefined)?.offsetY;
      if (typeof y === 'number' && y > el.clientHeight - CONTROL_STRIP) return;
      e.preventDefault?.();
    }
    void toggle();
  };
  const mmss = (s: number) => `${Math.floor(s / 60)}:${String(Math.floor(s % 60)).padStart(2, '0')}`;
  const events = {
    ref: (el: HTMLMediaElement | null) => (ref.current = el),
    src: url,
    // audio loads on the first press; a video shows its first picture
    preload: kind === 'video' ? 'metadata' : 'none',
    onPlay: () => setPlaying(true),
    onPause: () => setPlaying(false),
    onEnded: () => {
      if (ref.current) ref.current.currentTime = 0;
      setPlaying(false);
    },
    onLoadedMetadata: () => ref.current && setTime({ pos: 0, dur: ref.current.duration }),
    onTimeUpdate: () =>
      ref.current && Number.isFinite(ref.current.duration) && setTime({ pos: ref.current.currentTime, dur: ref.current.duration }),
  };
  const label = `${playing ? 'Pause' : 'Play'} ${kind}`;
  if (kind === 'video') {
    return (
      <Pressable
        testID="video-attachment"
        accessibilityRole="button"
        accessibilityLabel={label}
        onPress={onVideoPress}
        onLongPress={showOptions}
        delayLongPress={350}
        {...a11y}
        style={styles.video}
      >
        {React.createElement('video', {
          ...events,
          playsInline: true,
          controls: true,
          style: { width: 220, height: 160, objectFit: 'cover', background: '#000' },
        })}
        {!playing ? (
          <View pointerEvents="none" style={styles.playOverlay}>
            <Play size={22} color="#fff" />
          </View>
        ) : null}
      </Pressable>
    );
  }
  return (
    <Pressable
      testID="audio-attachment"
      accessibilityRole="button"
      accessibilityLabel={label}
      onPress={() => void toggle()}
      onLongPress={showOptions}
      {...a11y}
      style={[styles.audio, { backgroundColor: c.bg.elevated }]}
    >
      {React.createElement('audio', { ...events, style: { display: 'none' } })}
      <View style={styles.audioButton}>{playing ? <Pause size={16} color="#fff" /> : <Play size={16} color="#fff" />}</View>
      <Text size="sm" style={{ color: c.text.body }}>
        {time && Number.isFinite(time.dur) ? `${mmss(time.pos)} / ${mmss(time.dur)}` : 'Audio'}
      </Text>
    </Pressable>
  );
}

function FileAttachment({ url }: { url: string }) {
  const c = useColors();
  const name = attachmentFileName(url);
  const { showOptions, a11y } = useAttachmentOptions(url, 'file');
  const hint = useHint('Opens save and share options');
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={`Attachment ${name}`.trim()}
      {...hint.props}
      onPress={() => void shareMediaUrl(url)}
      onLongPress={showOptions}
      delayLongPress={350}
      {...a11y}
      style={[styles.file, { backgroundColor: c.bg.elevated }]}
    >
      <File size={18} color={c.text.body} />
      <Text numberOfLines={1} size="sm" style={{ flex: 1, color: c.text.body }}>
        {name}
      </Text>
      <Share2 size={16} color={c.text.helper} />
      {hint.element}
    </Pressable>
  );
}

export function Attachment({ url }: { url: string }) {
  const kind = attachmentKind(url);
  // anything that is not a web address (or the user's own picked file) is shown as a plain file row
  if (!isDisplayableMedia(url)) return <FileAttachment url={url} />;
  if (kind === 'image' || url.startsWith('blob:')) return <ImageAttachment url={url} />;
  if (kind === 'video' || kind === 'audio') return <MediaAttachment url={url} kind={kind} />;
  return <FileAttachment url={url} />;
}

const styles = StyleSheet.create({
  image: { width: 220, height: 165, borderRadius: radius.md },
  video: { width: 220, height: 160, backgroundColor: '#000', borderRadius: radius.md, overflow: 'hidden' },
  playOverlay: {
    position: 'absolute',
    top: 56,
    left: 86,
    width: 48,
    height: 48,
    borderRadius: 24,
    backgroundColor: 'rgba(0,0,0,0.55)',
    alignItems: 'center',
    justifyContent: 'center',
  },
  audio: { minWidth: 140, flexDirection: 'row', alignItems: 'center', gap: 8, padding: 6, borderRadius: radius.full },
  audioButton: { width: 32, height: 32, borderRadius: 16, backgroundColor: brand.coral, alignItems: 'center', justifyContent: 'center' },
  file: { maxWidth: 220, flexDirection: 'row', alignItems: 'center', gap: 8, padding: 10, borderRadius: radius.md },
});
